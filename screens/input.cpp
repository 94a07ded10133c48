#include "input.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "front_state.h"
#include "hostact.h"
#include "machine.h"

int64_t host_now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void backlog_keep_newest(std::deque<HostKey> &backlog, const std::vector<HostKey> &incoming,
                         size_t limit) {
    size_t skip = incoming.size() > limit ? incoming.size() - limit : 0;
    backlog.insert(backlog.end(), incoming.begin() + long(skip), incoming.end());
    while (backlog.size() > limit) backlog.pop_front();
}

void KeyInput::read_waiting(std::vector<HostKey> &keys) {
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
        front.look.last_input_ms = last_byte_ms_;
        if (!(p.revents & POLLIN)) break;
    }
    if (!ended_ && parser_.pending() && host_now_ms() - last_byte_ms_ >= KEY_ESC_DELAY_MS)
        parser_.flush(keys);
}

// Each key as the keyboard sends it, a press and then its release, while
// the controller has room for both: none is lost there.
void KeyInput::hand_over() {
    uint32_t room = pc_key_room();
    while (!backlog_.empty() && room >= 2) {
        const HostKey &k = backlog_.front();
        pc_key_event(k.ch, k.scan, true);
        pc_key_event(k.ch, k.scan, false);
        backlog_.pop_front();
        room -= 2;
    }
}

void KeyInput::pump(const VideoSnapshot &video) {
    // Read only once the system listens: keys typed before would wait in
    // the BIOS buffer, where all but the oldest are dropped.
    if (!ended_ && pc_keyboard_hooked()) {
        std::vector<HostKey> keys, typed;
        read_waiting(keys);
        // The host's keys are done at once (a capture with this look's
        // picture); only the system's wait their turn.
        for (const HostKey &k : keys) {
            if (k.action == HostAction::NONE) {
                typed.push_back(k);
                continue;
            }
            std::string line;
            bool ok = !host_act(k.action, video, line).empty();
            if (!line.empty()) front_capture_note(line, !ok);
        }
        backlog_keep_newest(backlog_, typed, KEY_BACKLOG);
    }
    hand_over();
    front.look.backlog = !backlog_.empty();
    front.look.input_fd = ended_ ? -1 : fd_;
}
