// A trace file (TOVRA_TRACE) read back for a replay: the program that wrote
// it, every record of the trace port in order, and the captures of the
// screen taken among them. Whatever the file is, the reader answers: a run,
// or one line in Spanish that says why it is not one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "observe.h"

struct BannerPiece {
    uint8_t attr;
    std::string text; // code page 437
};

struct Capture {
    size_t at; // records before it
    std::string file;
};

struct RecordedRun {
    std::string program, version;
    bool text = false;                 // the text display, or the pictures
    std::vector<std::string> pictures; // the table, philosophers 1-5, the banner
    std::vector<BannerPiece> banner;
    std::vector<Event> events;
    std::vector<Capture> captures;
    bool cut = false; // the file ends before its closing bracket
};

// Files larger than this are refused before a byte is read.
constexpr uint64_t REPLAY_MAX_BYTES = 400ull << 20;

// "" and the run, or the line that says why the file cannot be replayed.
std::string read_recorded_run(const std::string &path, RecordedRun &run);
// The same from the file's text, for tests.
std::string parse_recorded_run(const std::string &text, RecordedRun &run);
