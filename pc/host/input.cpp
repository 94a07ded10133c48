#include "input.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "machine.h"
#include "pc.h"
#include "screen.h"

namespace {
isr_t poweron_keyboard;
std::atomic<int64_t> last_input_ms{0};

// Keys are read only once the system has hooked the keyboard: a key sent
// before that would wait in the BIOS buffer and could be dropped with the
// others there at the first interrupt after the hook, so a script that pipes
// its keys in at once would lose them.
bool system_listens() {
    return dos_getvect(0x09) != poweron_keyboard;
}
} // namespace

bool input_system_listens() {
    return system_listens();
}

int64_t input_last_ms() {
    return last_input_ms.load();
}

void input_power_on() {
    poweron_keyboard = dos_getvect(0x09);
}

int64_t host_now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void input_deliver(const std::vector<HostKey> &keys) {
    for (const HostKey &k : keys) {
        if (k.capture) {
            capture_save();
            continue;
        }
        pc_key_event(k.ch, k.scan, true);
        pc_key_event(k.ch, k.scan, false);
    }
}

bool KeyInput::pump() {
    if (ended_) return false;
    if (!system_listens()) return true;
    std::vector<HostKey> keys;
    pollfd p = {fd_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        uint8_t buf[256];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) {
            parser_.flush(keys);
            ended_ = true;
            break;
        }
        for (ssize_t i = 0; i < n; i++) parser_.feed(buf[i], keys);
        last_byte_ms_ = host_now_ms();
        last_input_ms.store(last_byte_ms_);
        if (!(p.revents & POLLIN)) break;
    }
    if (!ended_ && parser_.pending() && host_now_ms() - last_byte_ms_ >= KEY_ESC_DELAY_MS)
        parser_.flush(keys);
    input_deliver(keys);
    return !ended_;
}
