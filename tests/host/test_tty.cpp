// The held terminal and its give-back, on a pseudo-terminal: the give-back's
// bytes come after every frame already under way and before nothing else.
#include "tty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class Tty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios t;
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        cfmakeraw(&t); // bytes as written, no newline translation
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
        ASSERT_TRUE(tty_hold(slave));
        tty_set_leave("<LEAVE>");
    }
    void TearDown() override {
        tty_give_back();
        close(slave);
        close(master);
    }
    // Everything written to the terminal so far.
    std::string shown() {
        std::string out;
        char buf[4096];
        pollfd p = {master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
    int master = -1, slave = -1;
};

TEST_F(Tty, GiveBackComesAfterTheFrameUnderWayAndRefusesTheNext) {
    std::atomic<bool> inside{false};
    std::thread frame([&] {
        TtyOutput out;
        EXPECT_TRUE(out);
        tty_write("[frame", 6);
        inside = true;
        // The give-back has begun; the frame it found under way still ends.
        while (tty_held()) std::this_thread::yield();
        EXPECT_EQ(write(slave, " end]", 5), 5);
    });
    while (!inside) std::this_thread::yield();
    tty_give_back();
    frame.join();
    EXPECT_FALSE(bool(TtyOutput{}));
    EXPECT_FALSE(tty_write("[late]", 6));
    EXPECT_EQ(shown(), "[frame end]<LEAVE>");
}

TEST_F(Tty, WritesWholeWhileHeldAndGivesBackOnce) {
    std::string big(3 * 4096 + 17, 'x'); // more than one piece
    std::thread reader([&] {
        // The terminal's buffer is smaller than this; drain it meanwhile.
        std::string got;
        while (got.size() < big.size()) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        EXPECT_EQ(got, big);
    });
    EXPECT_TRUE(tty_write(big.data(), big.size()));
    reader.join();
    tty_give_back();
    tty_give_back();
    EXPECT_EQ(shown(), "<LEAVE>");
}

// A frame that never ends (its thread stuck in a write) holds the give-back
// back for a moment only: the terminal is still given back.
TEST_F(Tty, StuckFrameDelaysTheGiveBackOnly) {
    std::atomic<bool> inside{false}, release{false};
    std::thread frame([&] {
        TtyOutput out;
        inside = true;
        while (!release) std::this_thread::yield();
    });
    while (!inside) std::this_thread::yield();
    tty_give_back();
    EXPECT_FALSE(tty_held());
    EXPECT_EQ(shown(), "<LEAVE>");
    release = true;
    frame.join();
}

// Modes set after a give-back would stay with the user's shell: key mode
// is refused once the terminal is no longer held.
TEST_F(Tty, KeyModeOnlyWhileHeld) {
    tty_give_back();
    termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    t.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    tty_keys_mode();
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO)) << "key mode set after the give-back";
    ASSERT_TRUE(tty_hold(slave));
    tty_keys_mode();
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << "no key mode while held";
}

// A stop gives the terminal back, and nothing takes it until the process
// has been continued.
TEST_F(Tty, SuspendGivesBackUntilResumed) {
    tty_suspend();
    EXPECT_EQ(shown(), "<LEAVE>");
    EXPECT_FALSE(tty_held());
    EXPECT_FALSE(tty_hold(slave)) << "held while the process stops";
    EXPECT_FALSE(tty_write("[late]", 6));
    tty_suspend(); // a second stop gives back nothing more
    tty_resume();
    EXPECT_TRUE(tty_hold(slave));
    EXPECT_EQ(shown(), "");
}

// The process is ending: a screen still opening on another thread must not
// take the terminal again after it was given back.
TEST_F(Tty, GivenBackForGoodNoOneHoldsItAgain) {
    EXPECT_EXIT(
        {
            tty_give_back_for_good();
            bool refused = !tty_hold(slave) && !tty_held() && !TtyOutput{};
            tty_resume();
            refused = refused && !tty_hold(slave);
            exit(refused && shown() == "<LEAVE>" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
