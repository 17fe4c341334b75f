// What a watch shows besides the game: the lines of a message's panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/watching.h"

namespace {

struct message_case {
    const char* name;
    std::string message;
    // The panel's lines from top to bottom, in these cases at most five of at most 25 characters
    // each; "short: it ends at turn 7," fills a line exactly.
    std::vector<std::string> lines;
};

// 92 characters without a space. With "/partie-du-dimanche.rec:" after it the path has 116, which
// needs five lines of 25, and the words before it already take one, so its beginning must go.
const std::string long_folder =
    "/home/player/Documents/Corvanth/parties-enregistrees/saison-2026/tournoi-du-printemps/"
    "finale";

// When the text is too long, the path gives way first, from its beginning, because the file's name
// stands at its end; only then are words dropped from the end of the message. The dots count
// towards the width: "..." and the 22 characters of "19-56-31_dark-won.rec:" make 25.
TEST(WatchMessageLines, ShowTheFilesNameAndTheReasonOfALongPath) {
    const message_case cases[] = {
        {"a short message", "This recording is empty.", {"This recording is empty."}},
        {"cut at spaces",
         "This recording was cut short: it ends at turn 7, the Dark to move.",
         {"This recording was cut", "short: it ends at turn 7,", "the Dark to move."}},
        {"a word longer than a line goes on over the next",
         "Cannot read the recording /home/player/recordings/a-long-name.rec.",
         {"Cannot read the recording", "/home/player/recordings/a", "-long-name.rec."}},
        {"a path too long for five lines loses its beginning",
         "Cannot read the recording " + long_folder + "/partie-du-dimanche.rec: No such file.",
         {"Cannot read the recording", "...saison-2026/tournoi-du", "-printemps/finale/partie-",
          "du-dimanche.rec: No such", "file."}},
        {"however long the path",
         "Cannot read the recording " + long_folder + long_folder + long_folder + "/x.rec.",
         {"Cannot read the recording", "...nts/Corvanth/parties-e", "nregistrees/saison-2026/t",
          "ournoi-du-printemps/final", "e/x.rec."}},
        {"too many words beside the path: the path's end, then the first lines",
         "Cannot read /tmp/recordings/2026-12-17_19-56-31_dark-won.rec: one two three four five "
         "six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen.",
         {"Cannot read", "...19-56-31_dark-won.rec:", "one two three four five",
          "six seven eight nine ten", "eleven twelve thirteen"}},
        {"too many short words: the first five lines",
         "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
         "fifteen sixteen seventeen eighteen nineteen twenty",
         {"one two three four five", "six seven eight nine ten", "eleven twelve thirteen",
          "fourteen fifteen sixteen", "seventeen eighteen"}},
    };
    for (const message_case& c : cases) {
        // Comparing whole vectors also catches a missing or an extra line.
        EXPECT_EQ(c.lines, watch_message_lines(c.message)) << c.name;
    }
}

} // namespace
