/*
 * Feeds timed events to the game from a queue, with time measured in polls. The script functions
 * stamp each event with the poll it falls due at. scripted_events hands out those that are due,
 * and its return of 0 closes the poll, advances polls_done and runs the hook. one_event_per_poll
 * is a separate source that touches neither the queue nor the count.
 */
#include "headless/script.h"

#include <algorithm>
#include <deque>
#include <string>

#include "headless/report.h"

namespace {

struct scripted {
    SDL_Event event;
    long due_poll;
};

std::deque<scripted> script;
long last_due = 0;
bool limit_reported = false;
bool hatch_delivered = false;
unsigned hatch_phase = 0;
bool event_given_this_poll = false;

// Past the poll limit: Escape held, and "z" pressed and released over and over, which ends the
// title menu, a game, a banner, a panel and the credits page alike.
int escape_hatch(SDL_Event* event) {
    if (!limit_reported) {
        limit_reported = true;
        report_failure("the game was still waiting for input after " + std::to_string(poll_limit) +
                       " polls");
    }
    // The phase carries over between calls, and a poll gets one hatch event, so the press and the
    // release of "z" land in different polls.
    switch (hatch_phase++ % 3) {
    case 0:
        *event = key_event(SDLK_ESCAPE, true);
        break;
    case 1:
        *event = key_event(SDLK_z, true);
        break;
    default:
        *event = key_event(SDLK_z, false);
        break;
    }
    return 1;
}

} // namespace

long polls_done = 0;
poll_hook_fn poll_hook = nullptr;
long poll_limit = default_poll_limit;
next_event_fn next_event = nullptr;

SDL_Event key_event(SDLKey key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event button_event(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = 0;
    e.jbutton.button = static_cast<Uint8>(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

void script_event(const SDL_Event& event, int after_polls) {
    // With 10 polls done and an empty script, delays of 5 and 3 fall due at polls 15 and 18. The
    // max keeps a new event from being timed from a moment already past when queued events are
    // overdue.
    long base = script.empty() ? polls_done : std::max(last_due, polls_done);
    last_due = base + after_polls;
    script.push_back({event, last_due});
}

void script_key(SDLKey key, bool down, int after_polls) {
    script_event(key_event(key, down), after_polls);
}

void script_button(int button, bool down, int after_polls) {
    script_event(button_event(button, down), after_polls);
}

void script_tap_key(SDLKey key, int after_polls, int gap) {
    script_key(key, true, after_polls);
    script_key(key, false, gap);
}

void script_tap_button(int button, int after_polls, int gap) {
    script_button(button, true, after_polls);
    script_button(button, false, gap);
}

bool script_empty() {
    return script.empty();
}

void clear_script() {
    script.clear();
    last_due = polls_done;
}

int scripted_events(SDL_Event* event) {
    if (!script.empty() && script.front().due_poll <= polls_done) {
        *event = script.front().event;
        script.pop_front();
        return 1;
    }
    // Past the limit every poll gets one event of the escape hatch, and then ends as usual.
    if (polls_done >= poll_limit && script.empty() && !hatch_delivered) {
        // Makes the next call fall through and return 0; without it the poll would never run out
        // of events.
        hatch_delivered = true;
        return escape_hatch(event);
    }
    hatch_delivered = false;
    // Counted before the hook runs, so an event the hook scripts into an empty queue without delay
    // arrives in the next poll.
    ++polls_done;
    if (poll_hook != nullptr) {
        poll_hook();
    }
    return 0;
}

void reset_script() {
    polls_done = 0;
    limit_reported = false;
    // Needs polls_done already at 0, since it copies that into last_due.
    clear_script();
}

int one_event_per_poll(SDL_Event* event) {
    // The call after a delivered event ends the poll without asking next_event again.
    if (event_given_this_poll) {
        event_given_this_poll = false;
        return 0;
    }
    if (next_event == nullptr || !next_event(event)) {
        return 0;
    }
    event_given_this_poll = true;
    return 1;
}
