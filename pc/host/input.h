// Key input of a screen: bytes from a file descriptor, through the parser, to
// the virtual keyboard, or to the virtual PC itself for its own keys (F12 to
// a capture of the look's snapshot, F5 to pause the clock...).
#pragma once

#include <cstdint>
#include <vector>

#include "keys.h"
#include "snapshot.h"

// Each key as the keyboard sends it: a press, then its release; the host's
// keys are done instead.
void input_deliver(const std::vector<HostKey> &keys, const VideoSnapshot &video);

class KeyInput {
  public:
    explicit KeyInput(int fd) : fd_(fd) {}
    // Reads what is waiting, without blocking, and delivers its keys; tells
    // the front end which descriptor to wait on. Once the input has ended (or
    // failed) nothing more is read.
    void pump(const VideoSnapshot &video);

  private:
    KeyParser parser_;
    int fd_;
    bool ended_ = false;
    int64_t last_byte_ms_ = 0;
};

int64_t host_now_ms();
