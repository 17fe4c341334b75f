// Under X11 a waiting program sleeps on its window's connection to the X server, and a key press
// ends the rest at once; once the connection is closed, it sleeps instead.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/window.h"
#include "platform/window_wait.h"
#include "tests/support/harness.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

// Longer than any start of a program on a busy machine, so that a rest that runs to its end
// cannot be taken for one a press ended.
constexpr Uint32 long_rest_ms = 60000;

// A private X server (-displayfd picks a free display) with the program's window on it.
class WindowWait : public ::testing::Test {
  protected:
    void SetUp() override {
        int number_pipe[2];
        ASSERT_EQ(0, pipe(number_pipe));
        server = fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            // The server ends with the test, even one that crashes, and keeps out of its output.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            close(number_pipe[0]);
            std::string fd = std::to_string(number_pipe[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x16",
                   "-nolisten", "tcp", "-noreset", "-ardelay", "60000", "-arinterval", "60000",
                   nullptr);
            _exit(127);
        }
        close(number_pipe[1]);
        std::string number;
        char c = 0;
        while (read(number_pipe[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(number_pipe[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
        display = ":" + number;
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        ASSERT_TRUE(open_video_mode(0)) << SDL_GetError();
        // Keys go to the window under the pointer (no window manager).
        ASSERT_EQ(0, run_xdotool("mousemove", "10", "10"));
    }

    void TearDown() override {
        SDL_Quit();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // xdotool runs beside the test; finish_xdotool waits for it and gives its exit status.
    static pid_t start_xdotool(const char* command, const char* a, const char* b = nullptr) {
        pid_t child = fork();
        if (child == 0) {
            execlp("xdotool", "xdotool", command, a, b, nullptr);
            _exit(127);
        }
        return child;
    }
    static int finish_xdotool(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int run_xdotool(const char* command, const char* a, const char* b = nullptr) {
        return finish_xdotool(start_xdotool(command, a, b));
    }

    // Rests until SDL has a key press, at most long_rest_ms each rest; the time it took.
    static Uint32 rest_until_key_down() {
        Uint32 start = SDL_GetTicks();
        for (int rests = 0; rests < 100; ++rests) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) {
                if (event.type == SDL_KEYDOWN) {
                    return SDL_GetTicks() - start;
                }
            }
            if (!wait_for_window_input(long_rest_ms)) {
                ADD_FAILURE() << "no connection to wait on under X11";
                break;
            }
        }
        return SDL_GetTicks() - start;
    }

    pid_t server = -1;
    std::string display;
};

TEST_F(WindowWait, AKeyPressEndsTheRestAtOnce) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    // The press comes while the program rests: xdotool runs beside it.
    pid_t presser = start_xdotool("key", "z");
    ASSERT_GE(presser, 0);
    Uint32 took = rest_until_key_down();
    ASSERT_EQ(0, finish_xdotool(presser)) << "xdotool failed";
    EXPECT_LT(took, long_rest_ms) << "the press did not end the rest";
}

// After SDL_Quit the connection is closed: the rest must not look at it, but sleep instead.
TEST_F(WindowWait, AfterSDLQuitThereIsNoConnectionToWaitOn) {
    SDL_Quit();
    EXPECT_FALSE(wait_for_window_input(1));
}

#else

TEST(WindowWait, NeedsX11) {
    EXPECT_FALSE(wait_for_window_input(1));
    GTEST_SKIP() << "this SDL has no X11 driver: the program rests by sleeping";
}

#endif

} // namespace
