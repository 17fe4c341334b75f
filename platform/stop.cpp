#include "platform/stop.h"

#include <signal.h>

volatile std::sig_atomic_t stop_requested = 0;

namespace {

#ifdef _WIN32
// Windows' C library has no SIGHUP; its signal() catches Ctrl+C (SIGINT) and SIGTERM.
constexpr int stop_signals[] = {SIGINT, SIGTERM};
#else
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

// Only async-signal-safe calls: the first signal asks the loops to end; a second one, while
// the program is still shutting down, takes the signal's default action, which ends it now.
void on_stop_signal(int number) {
    if (stop_requested != 0) {
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    stop_requested = 1;
}

} // namespace

void catch_stop_signals() {
    stop_requested = 0;
    for (int number : stop_signals) {
#ifdef _WIN32
        // No sigaction there: signal() sets the handler back to the default when it runs, so a
        // second signal ends the program, as below.
        std::signal(number, on_stop_signal);
#else
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        // Interrupted sleeps and reads resume; the loops look at the request after each poll.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
#endif
    }
}
