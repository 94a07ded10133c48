// The held terminal and its give-back, on a pseudo-terminal: the give-back's
// bytes come after every frame already under way and before nothing else.
#include "tty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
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

// Where a string (a picture's APC or DCS, a title's OSC) is still open
// after so many bytes: only its terminator closes it.
TEST(TtyStrings, InsideAStringOnlyBetweenItsIntroducerAndItsEnd) {
    const struct {
        const char *bytes;
        const char *end;
    } cases[] = {
        {"", ""},
        {"text \x1b[1;31mred\x1b[0m", ""},
        {"\x1b[12;", ""}, // a control sequence cut short is not a string
        {"\x1b", ""},
        {"\x1b_Ga=T,m=1;AAAA", "\x1b\\"},
        {"\x1b_Ga=T,m=0;AAAA\x1b\\", ""},
        {"\x1b_Ga=T;AAAA\x1b", "\\"}, // between the terminator's two bytes
        {"\x1bPq#0;2;0;0;0", "\x1b\\"},
        {"\x1bPq#0\x1b\\\x1b[2J", ""},
        {"\x1b]0;title", "\x1b\\"},
        {"\x1b]0;title\x07", ""},             // BEL ends an OSC
        {"\x1b_G\x07still inside", "\x1b\\"}, // but not an APC
        {"\x1b\x1b_G", "\x1b\\"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(tty_string_end(c.bytes, strlen(c.bytes)), c.end)
            << testing::PrintToString(c.bytes);
}

// A give-back ends a string only where a write was cut inside one: after
// whole writes it sends its own bytes alone.
TEST_F(Tty, GiveBackAfterWholeWritesEndsNoString) {
    for (const char *w : {"\x1b_Ga=d,q=2\x1b\\", "\x1bPq#0\x1b\\", "\x1b]0;t\x07", "\x1b[2Jplain"})
        EXPECT_TRUE(tty_write(w, strlen(w)));
    std::string before = shown();
    tty_give_back();
    EXPECT_EQ(shown(), "<LEAVE>") << "after " << testing::PrintToString(before);
}

// A picture's string longer than the terminal takes at once, cut by a
// give-back: the terminal is blocked while the reader waits, so the writer
// is inside the string when the give-back comes; the give-back ends it,
// then sends its own bytes.
TEST_F(Tty, GiveBackEndsTheStringItCut) {
    std::string picture = "\x1b_Ga=T,m=0;" + std::string(1 << 20, 'A') + "\x1b\\";
    std::atomic<bool> enough{false};
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        while (got.size() < 3 * sizeof buf) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            got.append(buf, size_t(n));
        }
        enough = true;
        while (tty_held()) std::this_thread::yield();
        // The give-back has begun: the piece under way and what follows.
        while (got.find("<LEAVE>") == std::string::npos) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            got.append(buf, size_t(n));
        }
    });
    std::thread writer([&] { EXPECT_FALSE(tty_write(picture.data(), picture.size())); });
    while (!enough) std::this_thread::yield();
    tty_give_back();
    writer.join();
    reader.join();
    size_t leave = got.find("\x1b\\<LEAVE>");
    ASSERT_NE(leave, std::string::npos)
        << "the give-back sent " << testing::PrintToString(got.substr(got.size() - 20));
    EXPECT_EQ(leave + 9, got.size());
    EXPECT_STREQ(tty_string_end(got.data(), leave), "\x1b\\") << "the cut fell outside the string";
    EXPECT_LT(leave, picture.size()) << "the picture was not cut";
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
