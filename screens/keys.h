// Terminal input bytes to keys of the PC keyboard, as the BIOS stores them.
// Pure: no I/O and no clock, so that every sequence can be tested.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkeys.h"
#include "utf8.h"

struct HostKey {
    HostAction action; // a key of the virtual PC itself (F12...), never the system's
    uint8_t ch;        // BIOS character byte: ESC, or 0 / E0h for keys without one
    uint8_t scan;      // scan code, as the key table gives it
};

// The delay after which a lone ESC is the ESC key rather than the start of
// an escape sequence.
constexpr int KEY_ESC_DELAY_MS = 25;

class KeyParser {
  public:
    void feed(uint8_t byte, std::vector<HostKey> &out);
    // No byte came for KEY_ESC_DELAY_MS, or the input ended.
    void flush(std::vector<HostKey> &out);
    bool pending() const { return !seq_.empty() || utf8_.pending() || discarding_; }

  private:
    void feed_plain(uint8_t byte, std::vector<HostKey> &out);
    void feed_utf8(uint8_t byte, std::vector<HostKey> &out);
    void end_sequence(std::vector<HostKey> &out);
    std::vector<uint8_t> seq_; // an escape sequence being read, ESC included
    bool discarding_ = false;
    Utf8Decoder utf8_;
};
