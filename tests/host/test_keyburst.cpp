// A burst of keys larger than the keyboard controller holds, from a file as
// a script pipes it: the machine takes them at its own pace, the oldest are
// dropped once more wait than the front end keeps, and the last keys typed,
// ESC above all, always arrive, in order. Interrupts are held off while the
// front end hands keys over, as a busy machine would: a front end that
// hands over more than the controller has room for loses them.
#include "console.h"
#include "front_state.h"
#include "input.h"
#include "machine.h"
#include "pc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

// What input.cpp reaches of the front end, which is not linked here.
FrontState front;
void front_capture_note(const std::string &, bool) {}

namespace {

// Hands the file's keys to the machine look after look, and collects what
// reaches the system's key ring, until ESC arrives or the looks run out.
std::string typed_through(const std::string &bytes) {
    char name[] = "/tmp/tovra_burst_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    unlink(name);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    lseek(fd, 0, SEEK_SET);
    KeyInput input(fd);
    VideoSnapshot video;
    std::string got;
    for (int look = 0; look < 1000 && (got.empty() || got.back() != 27); look++) {
        cpu_cli();
        input.pump(video);
        cpu_sti(); // the machine takes what the controller holds
        while (kbd_hit()) got += char(kbd_get());
    }
    close(fd);
    return got;
}

TEST(KeyBurst, TheNewestKeysArriveInOrderAndEscLast) {
    pc_timer_manual(true);
    kbd_install();
    for (size_t n : {size_t(1), size_t(31), size_t(32), size_t(100), size_t(255), size_t(256),
                     size_t(1000), size_t(100 * 1024)}) {
        std::string burst;
        for (size_t i = 0; i < n; i++) burst += char('a' + i % 26);
        std::string got = typed_through(burst + "\x1b");
        size_t kept = std::min(n, KEY_BACKLOG - 1);
        EXPECT_EQ(got, burst.substr(n - kept) + "\x1b") << n << " keys, then ESC";
    }
    kbd_remove();
}

} // namespace
