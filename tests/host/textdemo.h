// The page that textdemo shows, shared with the test that checks it.
#pragma once

#include <cstdint>

constexpr int DEMO_COLS = 64, DEMO_ROWS = 16, DEMO_ECHO_ROW = 20;

// Every character code appears, each colour pair appears 8 times.
inline uint8_t demo_char(int col, int row) { return uint8_t(row * 16 + col); }
inline uint8_t demo_attr(int col, int row) { return uint8_t((row * DEMO_COLS + col) & 0x7F); }
