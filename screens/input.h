// Key input of a screen: bytes from a file descriptor, through the parser, to
// the virtual keyboard, or to the virtual PC itself for its own keys (F12 to
// a capture of the look's snapshot, F5 to pause the clock...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "keys.h"
#include "snapshot.h"

// Keys read but not yet taken by the machine, at most: what a pasted or
// piped burst holds beyond them is dropped from its oldest end, so that the
// last keys typed, ESC above all, always arrive.
constexpr size_t KEY_BACKLOG = 256;

// The keys a backlog keeps when `incoming` joins it: the newest `limit`.
void backlog_keep_newest(std::deque<HostKey> &backlog, const std::vector<HostKey> &incoming,
                         size_t limit);

class KeyInput {
  public:
    explicit KeyInput(int fd) : fd_(fd) {}
    // Reads what is waiting, without blocking, and hands its keys to the
    // machine as fast as its keyboard controller takes them; tells the front
    // end which descriptor to wait on, and whether keys still wait. Once the
    // input has ended (or failed) nothing more is read.
    void pump(const VideoSnapshot &video);

  private:
    void read_waiting(std::vector<HostKey> &keys);
    void hand_over();
    KeyParser parser_;
    std::deque<HostKey> backlog_;
    int fd_;
    bool ended_ = false;
    int64_t last_byte_ms_ = 0;
};

int64_t host_now_ms();
