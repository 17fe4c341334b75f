// The network game's messages: what two programs say to each other, framed, bounded and checked
// before anything uses them. The other end of a socket may be anything (a port scanner, a web
// browser, a hostile program), so the reader here takes bytes alone and keeps no state: a fuzzer
// calls it as the game does.
//
// A frame is one byte of type, two bytes of the body's length (the high byte first) and the body,
// which is text: printable ASCII and line ends, lines of words as the recordings have them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "battle/game_text.h"
#include "flow/recording.h"
#include "platform/buttons.h"

// The protocol's name and version, the first line a program sends.
constexpr const char* network_magic = "corvanth-network";
constexpr int network_protocol = 1;
constexpr std::size_t frame_head_size = 3;
// The longest body: a whole game's text with its start line fits.
constexpr std::size_t message_body_limit = game_text_limit + 256;

enum message_type {
    // Who this program is: the protocol, the program's version, its generator, its rules.
    message_hello = 1,
    // The peer is refused, and why (a line for the player).
    message_refuse,
    // The host's game: the seed, the sides, and a saved game's text when it is continued.
    message_start,
    // One poll's presses of the side whose turn it is.
    message_presses,
    // A pause made so many polls.
    message_pause,
    // Where the game stood at a turn start.
    message_checkpoint,
    // The victory panel showed at this poll: the stream ends there.
    message_victory,
    // Nothing to say, but still here.
    message_heartbeat,
    // The other player left, and why (a line for the player).
    message_bye,
};
constexpr int message_type_count = message_bye;

// A message as it comes: its type and its body.
struct frame {
    int type;
    std::string body;
};

// Reads the first frame of bytes: frame_whole with used the bytes it took, frame_partial when
// more must come first, frame_bad with the reason when it can be no frame (an unknown type, a
// body over the limit).
enum frame_result {
    frame_whole,
    frame_partial,
    frame_bad,
};
frame_result read_frame(const char* bytes, std::size_t size, frame& read, std::size_t& used,
                        std::string& error);
std::string frame_bytes(int type, const std::string& body);

// What a program says of itself.
struct hello {
    long protocol;
    std::string program;
    std::string generator;
    unsigned long rules;
};
// How a game starts: the host's seed, the host's side, which sides the computer plays, and when
// continued, the saved game it goes on from.
struct game_start {
    unsigned seed;
    int host_side;
    int computer[2];
    bool continued;
    game_state state;
};

// The longest line a refusal or a bye holds.
constexpr std::size_t said_limit = 200;

// A frame's body read and checked by its type; false with the reason when it is not one.
struct message {
    int type = 0;
    hello who{};
    std::string text;
    game_start start{};
    long poll = 0;
    long count = 0;
    std::vector<button_press> presses;
    checkpoint at{};
};
bool read_message(const frame& got, message& read, std::string& error);

// The bodies, as read_message reads them.
std::string hello_body(const hello& who);
std::string start_body(const game_start& start);
std::string presses_body(long poll, const std::vector<button_press>& presses);
std::string pause_body(long poll, long count);
std::string victory_body(long poll);

// This program as it introduces itself, and the first difference from another, in words for the
// player ("" when they can play together).
hello this_program();
std::string hello_difference(const hello& mine, const hello& theirs);
// A hash of what decides a game besides its input: the unit types and the board's size.
unsigned long rules_hash();
