/*
 * Moves the bytes waiting on a descriptor through the key parser, then sends each key to the
 * virtual keyboard or carries out its host action. A sequence cut between two reads stays in the
 * parser until a later pump.
 */
#include "input.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "hostact.h"
#include "machine.h"
#include "state.h"

int64_t host_now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void input_deliver(const std::vector<HostKey> &keys, const VideoSnapshot &video) {
    for (const HostKey &k : keys) {
        if (k.action != HostAction::NONE) {
            host_act(k.action, video);
            continue;
        }
        pc_key_event(k.ch, k.scan, true);
        pc_key_event(k.ch, k.scan, false);
    }
}

void KeyInput::pump(const VideoSnapshot &video) {
    if (ended_) return;
    // Read only once the system listens, so that a script that pipes its keys
    // in at once loses none of them.
    if (!pc_keyboard_hooked()) return;
    std::vector<HostKey> keys;
    pollfd p = {fd_, POLLIN, 0};
    // The zero timeout asks before each read, so a blocking descriptor does not stall the caller.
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
        front.look.last_input_ms = last_byte_ms_;
        if (!(p.revents & POLLIN)) break;
    }
    // A lone ESC looks like the start of a sequence; only silence for KEY_ESC_DELAY_MS settles it.
    if (!ended_ && parser_.pending() && host_now_ms() - last_byte_ms_ >= KEY_ESC_DELAY_MS)
        parser_.flush(keys);
    input_deliver(keys, video);
    front.look.input_fd = ended_ ? -1 : fd_;
}
