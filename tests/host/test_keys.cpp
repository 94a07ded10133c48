/*
 * Feeds byte strings to the key parser and compares the keys that come out, written as text by
 * typed. Most cases sit in one table; separate tests cover when the parser still waits for more
 * bytes and how it recovers from an overlong sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys.h"

namespace {

// What a byte string types: "ch/scan" per key, "[pausa]" for a key of the
// virtual PC itself; "|" where the input pauses (the parser's timeout).
std::string typed(const std::string &bytes) {
    // Each call gets a fresh parser and does not flush at the end, so an ESC left open types
    // nothing unless the string has a "|" after it.
    KeyParser p;
    std::vector<HostKey> keys;
    for (char c : bytes) {
        if (c == '|')
            p.flush(keys);
        else
            p.feed(uint8_t(c), keys);
    }
    std::string s;
    for (const HostKey &k : keys) {
        char buf[32];
        // A key with a host action prints only the action's name, so its character and scan code
        // are not compared.
        if (k.action != HostAction::NONE)
            snprintf(buf, sizeof buf, "[%s] ", host_action_name(k.action));
        else
            snprintf(buf, sizeof buf, "%02X/%02X ", k.ch, k.scan);
        s += buf;
    }
    return s;
}

struct Case {
    const char *name, *bytes, *keys;
};

// Each expected key ends in a space, the last one included. Two inputs are split before their "a"
// because a hex escape takes every hex digit that follows, and would swallow the letter.
const Case CASES[] = {
    {"letters and digits as typed", "aZ5 ", "61/1E 5A/2C 35/06 20/39 "},
    {"shifted punctuation keeps its key's scan", "!?:~", "21/02 3F/35 3A/27 7E/29 "},
    {"enter from CR or LF", "\r\n", "0D/1C 0D/1C "},
    {"backspace from DEL or BS, and tab", "\x7f\x08\t", "08/0E 08/0E 09/0F "},
    {"control letters", "\x01\x1a", "01/1E 1A/2C "},
    {"lone ESC after a pause", "\x1b|", "1B/01 "},
    {"ESC ESC: the first is a key at once", "\x1b\x1b|", "1B/01 1B/01 "},
    {"cursor keys, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", "E0/48 E0/50 E0/4D E0/4B "},
    {"cursor keys, application mode", "\x1bOA\x1bOD", "E0/48 E0/4B "},
    {"cursor key with a modifier", "\x1b[1;5A", "E0/48 "},
    {"home and end, three spellings", "\x1b[H\x1bOF\x1b[1~\x1b[4~", "E0/47 E0/4F E0/47 E0/4F "},
    {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "E0/52 E0/53 E0/49 E0/51 "},
    {"F1-F3 as SS3", "\x1bOP\x1bOR", "00/3B 00/3D "},
    {"F10 and F11 as vt220", "\x1b[21~\x1b[23~", "00/44 00/85 "},
    {"Linux console F1", "\x1b[[A", "00/3B "},
    {"the host's keys F4-F9, F12 in vt220 and SS3",
     "\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[24~",
     "[captura con panel] [pausa] [tick] [lento] [rapido] [panel] [captura] "},
    {"the host's keys with modifiers, which a terminal may not tell",
     "\x1b[24;2~\x1b[15;5~\x1b[1;2S", "[captura] [pausa] [captura con panel] "},
    {"the host's keys on the Linux console", "\x1b[[D\x1b[[E", "[captura con panel] [pausa] "},
    {"unknown sequence dropped whole", "\x1b[99~\x1b[?1;2cx", "78/2D "},
    {"Alt with a letter stores 0 and the scan", "\x1bx", "00/2D "},
    {"unfinished sequence at a pause is ESC then its keys", "\x1b[|", "1B/01 5B/1A "},
    {"control byte breaks a sequence and still types", "\x1b[1\r", "0D/1C "},
    {"UTF-8 letter in code page 437", "\xc3\xb1\xc3\x91", "A4/00 A5/00 "},
    {"UTF-8 with no code page 437 glyph types nothing",
     "\xe2\x82\xac"
     "a",
     "61/1E "},
    {"stray continuation byte types nothing",
     "\x80"
     "a",
     "61/1E "},
};

TEST(KeyParser, TypesWhatTheBiosWouldStore) {
    for (const Case &c : CASES) EXPECT_EQ(typed(c.bytes), c.keys) << c.name;
}

TEST(KeyParser, PendingOnlyInsideASequence) {
    KeyParser p;
    std::vector<HostKey> keys;
    p.feed('a', keys);
    EXPECT_FALSE(p.pending());
    // A lone ESC may be the key itself or the start of a sequence, so the parser must hold it
    // until more bytes or a flush decide.
    p.feed(0x1b, keys);
    EXPECT_TRUE(p.pending());
    p.feed('[', keys);
    p.feed('A', keys);
    EXPECT_FALSE(p.pending());
    // The two keys are the 'a' and one cursor key made from three bytes.
    ASSERT_EQ(keys.size(), 2u);
    p.flush(keys);
    EXPECT_EQ(keys.size(), 2u) << "a flush with nothing pending types nothing";
}

TEST(KeyParser, OverlongSequenceIsDroppedAndParsingGoesOn) {
    // Forty digits are more than the parser accepts in a sequence, yet it must still swallow them
    // up to the final "~" instead of typing them. In the next line a carriage return breaks off
    // the sequence and is itself typed.
    EXPECT_EQ(typed("\x1b[" + std::string(40, '1') + "~a"), "61/1E ");
    EXPECT_EQ(typed("\x1b[" + std::string(40, '1') + "\rb"), "0D/1C 62/30 ");
}

} // namespace
