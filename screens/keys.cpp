#include "keys.h"

#include <cstddef>

#include "cp437.h"
#include "keytable.h"

namespace {

constexpr size_t SEQ_MAX = 16; // longer than any key's sequence: garbage, dropped

constexpr PcKey grey(uint8_t make) { return {make, true}; }
constexpr PcKey UP = grey(0x48), DOWN = grey(0x50), LEFT = grey(0x4B), RIGHT = grey(0x4D);
constexpr PcKey HOME = grey(0x47), END = grey(0x4F), INS = grey(0x52), DEL = grey(0x53);
constexpr PcKey PGUP = grey(0x49), PGDN = grey(0x51);
constexpr PcKey ESCAPE = {0x01, false}, BACKSPACE = {0x0E, false}, TAB = {0x0F, false},
                ENTER = {0x1C, false};

// A key of the table as the terminal's user typed it; the host's keys work
// the virtual PC instead.
void push(std::vector<HostKey> &out, PcKey k, unsigned mods = 0) {
    BiosKey b{};
    if (!key_stored(k, mods, &b)) return;
    out.push_back({host_action(k), b.ch, b.scan});
}

constexpr PcKey function_key(int n) { return {uint8_t(n <= 10 ? 0x3A + n : 0x57 + n - 11), false}; }

// ESC [ n ~ : the vt220 numbering, gaps included.
bool tilde_key(int n, PcKey *k) {
    static const int8_t FNUM[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0,  1, 2,
                                    3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
    static const PcKey EDIT[9] = {{}, HOME, INS, DEL, END, PGUP, PGDN, HOME, END};
    if (n >= 1 && n <= 8) {
        *k = EDIT[n];
        return true;
    }
    if (n < 0 || n > 24 || FNUM[n] == 0) return false;
    *k = function_key(FNUM[n]);
    return true;
}

// The final byte of CSI or SS3 sequences: cursor keys, Home/End, F1-F4,
// and Shift-Tab.
bool final_key(uint8_t f, PcKey *k, unsigned *mods) {
    static constexpr struct {
        uint8_t final;
        PcKey key;
    } FINALS[] = {{'A', UP},
                  {'B', DOWN},
                  {'C', RIGHT},
                  {'D', LEFT},
                  {'H', HOME},
                  {'F', END},
                  {'P', function_key(1)},
                  {'Q', function_key(2)},
                  {'R', function_key(3)},
                  {'S', function_key(4)},
                  {'Z', TAB}};
    for (const auto &e : FINALS) {
        if (e.final != f) continue;
        *k = e.key;
        *mods = f == 'Z' ? MOD_SHIFT : 0;
        return true;
    }
    return false;
}

// First parameter of a CSI sequence (ESC [ params final); -1 when absent.
int first_param(const std::vector<uint8_t> &seq) {
    int n = -1;
    for (size_t i = 2; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; i++)
        n = (n < 0 ? 0 : n * 10) + (seq[i] - '0');
    return n;
}

// Modifiers in a sequence's parameters are not told to the system, as the
// BIOS's own codes for them are not kept either, Shift-Tab aside.
bool decode(const std::vector<uint8_t> &seq, PcKey *k, unsigned *mods) {
    uint8_t f = seq.back();
    *mods = 0;
    if (seq[1] == 'O') return seq.size() == 3 && final_key(f, k, mods);
    if (seq.size() == 4 && seq[2] == '[') { // the Linux console's F1-F5
        if (f < 'A' || f > 'E') return false;
        *k = function_key(f - 'A' + 1);
        return true;
    }
    if (f == '~') return tilde_key(first_param(seq), k);
    return final_key(f, k, mods);
}

} // namespace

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
        PcKey k;
        unsigned mods;
        if (b == '[' || b == 'O') {
            seq_.push_back(b);
        } else if (b == ESC) {
            push(out, ESCAPE);
        } else {
            // ESC then a key at once is that key with Alt, which stores 0 and the scan.
            seq_.clear();
            if (key_typing(b, &k, &mods)) {
                push(out, k, mods | MOD_ALT);
            } else {
                push(out, ESCAPE);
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
    PcKey k;
    unsigned mods;
    if (decode(seq_, &k, &mods)) push(out, k, mods);
    seq_.clear();
}

void KeyParser::feed_plain(uint8_t b, std::vector<HostKey> &out) {
    if (utf8_.pending() || b >= 0x80) {
        feed_utf8(b, out);
        return;
    }
    switch (b) {
    case ESC:
        seq_.push_back(b);
        return;
    case '\r':
    case '\n':
        push(out, ENTER);
        return;
    case '\t':
        push(out, TAB);
        return;
    case 0x7F:
    case 0x08:
        push(out, BACKSPACE);
        return;
    default:
        break;
    }
    // A control byte is Ctrl with the key of its character + 40h: NUL is
    // Ctrl-@ (the 2 key), 1Ch-1Fh are Ctrl with \ ] ^ _.
    PcKey k;
    unsigned mods;
    if (b < 0x20 && key_typing(uint8_t(b | 0x40), &k, &mods))
        push(out, k, MOD_CTRL);
    else if (key_typing(b, &k, &mods))
        push(out, k, mods);
}

void KeyParser::feed_utf8(uint8_t b, std::vector<HostKey> &out) {
    bool begun = utf8_.pending();
    char32_t cp;
    uint8_t code;
    switch (utf8_.feed(b, &cp)) {
    case Utf8Decoder::MORE:
        return;
    case Utf8Decoder::BAD:
        // A stray byte types nothing; one that broke a sequence off is read again.
        if (begun) feed_plain(b, out);
        return;
    case Utf8Decoder::DONE:
        if (cp437_code(cp, &code)) out.push_back({HostAction::NONE, code, 0});
        return;
    }
}

void KeyParser::flush(std::vector<HostKey> &out) {
    utf8_.reset();
    discarding_ = false;
    if (seq_.empty()) return;
    // An unfinished sequence at a pause was typed: ESC, then its other keys.
    std::vector<uint8_t> rest(seq_.begin() + 1, seq_.end());
    seq_.clear();
    push(out, ESCAPE);
    for (uint8_t b : rest) feed_plain(b, out);
}
