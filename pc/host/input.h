// Key input of a screen: bytes from a file descriptor, through the parser, to
// the virtual keyboard (F12 to a capture instead).
#pragma once

#include <cstdint>
#include <vector>

#include "keys.h"

// Each key as the keyboard sends it: a press, then its release.
void input_deliver(const std::vector<HostKey> &keys);

class KeyInput {
  public:
    explicit KeyInput(int fd) : fd_(fd) {}
    // Reads what is waiting, without blocking, and delivers its keys. Returns
    // false once the input has ended (or failed); nothing is read after that.
    bool pump();

  private:
    KeyParser parser_;
    int fd_;
    bool ended_ = false;
    int64_t last_byte_ms_ = 0;
};

int64_t host_now_ms();
// The descriptor whose keys the current screen reads, for the front end to
// wait on, or -1: none, its input has ended, or the system does not listen yet.
int input_wait_fd();
void input_forget_fd();
// When the last input byte came, on host_now_ms's clock.
int64_t input_last_ms();

