#include "keys.h"

#include <cstddef>

#include "cp437.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr size_t SEQ_MAX = 16; // longer than any key's sequence: garbage, dropped

// Grey keys store E0h as their character; function keys store 0.
constexpr HostKey grey(uint8_t scan) {
    return {false, 0xE0, scan};
}
constexpr HostKey fkey(uint8_t scan) {
    return {false, 0, scan};
}
constexpr HostKey CAPTURE = {true, 0, 0x86};
constexpr HostKey UP = grey(0x48), DOWN = grey(0x50), LEFT = grey(0x4B), RIGHT = grey(0x4D);
constexpr HostKey HOME = grey(0x47), END = grey(0x4F), INS = grey(0x52), DEL = grey(0x53);
constexpr HostKey PGUP = grey(0x49), PGDN = grey(0x51);

HostKey function_key(int n) {
    return n == 12 ? CAPTURE : fkey(n == 11 ? 0x85 : 0x3A + n);
}

// ESC [ n ~ : the vt220 numbering, gaps included.
bool tilde_key(int n, HostKey *k) {
    static const int8_t FNUM[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  1, 2,
                                    3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
    static const HostKey EDIT[9] = {{}, HOME, INS, DEL, END, PGUP, PGDN, HOME, END};
    if (n >= 1 && n <= 8) {
        *k = EDIT[n];
        return true;
    }
    if (n < 0 || n > 24 || FNUM[n] == 0) return false;
    *k = function_key(FNUM[n]);
    return true;
}

// The final byte of CSI or SS3 sequences: cursor keys, Home/End, F1-F4.
bool final_key(uint8_t f, HostKey *k) {
    switch (f) {
    case 'A':
        *k = UP;
        return true;
    case 'B':
        *k = DOWN;
        return true;
    case 'C':
        *k = RIGHT;
        return true;
    case 'D':
        *k = LEFT;
        return true;
    case 'H':
        *k = HOME;
        return true;
    case 'F':
        *k = END;
        return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        *k = function_key(f - 'P' + 1);
        return true;
    default:
        return false;
    }
}

// First parameter of a CSI sequence (ESC [ params final); -1 when absent.
int first_param(const std::vector<uint8_t> &seq) {
    int n = -1;
    for (size_t i = 2; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; i++)
        n = (n < 0 ? 0 : n * 10) + (seq[i] - '0');
    return n;
}

bool decode(const std::vector<uint8_t> &seq, HostKey *k) {
    uint8_t f = seq.back();
    if (seq[1] == 'O') return seq.size() == 3 && final_key(f, k);
    if (seq.size() == 4 && seq[2] == '[') { // the Linux console's F1-F5
        if (f < 'A' || f > 'E') return false;
        *k = function_key(f - 'A' + 1);
        return true;
    }
    if (f == '~') return tilde_key(first_param(seq), k);
    return final_key(f, k);
}

} // namespace

uint8_t key_scan_of(uint8_t c) {
    // Each row of the US keyboard, unshifted then shifted, from its first scan code.
    struct Row {
        uint8_t scan;
        const char *plain, *shift;
    };
    static const Row ROWS[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
        {0x39, " ", " "},
    };
    for (const Row &r : ROWS) {
        for (int i = 0; r.plain[i]; i++)
            if (r.plain[i] == char(c) || r.shift[i] == char(c)) return uint8_t(r.scan + i);
    }
    return 0;
}

void KeyParser::feed(uint8_t b, std::vector<HostKey> &out) {
    if (discarding_) {
        // The rest of an overlong sequence, up to its final byte.
        discarding_ = b >= 0x20 && b < 0x40;
        if (b < 0x20) feed_plain(b, out);
        return;
    }
    if (seq_.empty()) {
        feed_plain(b, out);
        return;
    }
    if (seq_.size() == 1) {
        if (b == '[' || b == 'O') {
            seq_.push_back(b);
        } else if (b == ESC) {
            out.push_back({false, 27, 0x01});
        } else {
            // ESC then a key at once is that key with Alt, which stores 0 and the scan.
            seq_.clear();
            uint8_t scan = key_scan_of(b);
            if (scan)
                out.push_back({false, 0, scan});
            else {
                out.push_back({false, 27, 0x01});
                feed_plain(b, out);
            }
        }
        return;
    }
    seq_.push_back(b);
    bool sso = seq_[1] == 'O';
    bool linux_f = seq_.size() == 3 && b == '[';
    if (b < 0x20) {
        seq_.clear(); // broken off by a control byte: drop the sequence, keep the byte
        feed_plain(b, out);
    } else if (seq_.size() > SEQ_MAX) {
        seq_.clear();
        discarding_ = b < 0x40;
    } else if (sso || (!linux_f && b >= 0x40) || (seq_.size() == 4 && seq_[2] == '[')) {
        end_sequence(out);
    }
}

void KeyParser::end_sequence(std::vector<HostKey> &out) {
    HostKey k;
    if (decode(seq_, &k)) out.push_back(k);
    seq_.clear();
}

void KeyParser::feed_plain(uint8_t b, std::vector<HostKey> &out) {
    if (utf8_left_ > 0 || b >= 0x80) {
        feed_utf8(b, out);
        return;
    }
    switch (b) {
    case ESC:
        seq_.push_back(b);
        return;
    case '\r':
    case '\n':
        out.push_back({false, 13, 0x1C});
        return;
    case '\t':
        out.push_back({false, 9, 0x0F});
        return;
    case 0x7F:
    case 0x08:
        out.push_back({false, 8, 0x0E});
        return;
    case 0x00:
        out.push_back({false, 0, 0x03});
        return;
    default:
        break;
    }
    static const uint8_t CTRL_PUNCT[4] = {0x2B, 0x1B, 0x07, 0x0C}; // Ctrl-\ ] ^ _
    if (b < 0x1B)
        out.push_back({false, b, key_scan_of(uint8_t('a' + b - 1))});
    else if (b < 0x20)
        out.push_back({false, b, CTRL_PUNCT[b - 0x1C]});
    else
        out.push_back({false, b, key_scan_of(b)});
}

void KeyParser::feed_utf8(uint8_t b, std::vector<HostKey> &out) {
    if (utf8_left_ == 0) {
        if (b >= 0xC2 && b <= 0xDF)
            utf8_ = b & 0x1F, utf8_left_ = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            utf8_ = b & 0x0F, utf8_left_ = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            utf8_ = b & 0x07, utf8_left_ = 3;
        return; // a stray continuation or invalid lead byte types nothing
    }
    if ((b & 0xC0) != 0x80) {
        utf8_left_ = 0;
        feed_plain(b, out);
        return;
    }
    utf8_ = (utf8_ << 6) | (b & 0x3F);
    uint8_t code;
    if (--utf8_left_ == 0 && cp437_code(utf8_, &code)) out.push_back({false, code, 0});
}

void KeyParser::flush(std::vector<HostKey> &out) {
    utf8_left_ = 0;
    discarding_ = false;
    if (seq_.empty()) return;
    // An unfinished sequence at a pause was typed: ESC, then its other keys.
    std::vector<uint8_t> rest(seq_.begin() + 1, seq_.end());
    seq_.clear();
    out.push_back({false, 27, 0x01});
    for (uint8_t b : rest) feed_plain(b, out);
}
