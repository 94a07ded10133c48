// Every scene the picture display can show: the 3^5 state vectors, each
// composed as the program composes it, with the pictures the program loads;
// and where each philosopher's state marks lie.
#pragma once

#include <cstdint>
#include <vector>

constexpr int SCENES = 243;
constexpr int SHOWN = 189 * 320; // flip's rows; the banner owns the rest

// philosopher i's state in scene `code`, a base-3 number.
inline int state_of(int code, int phil) {
    for (int k = 0; k < phil; k++) code /= 3;
    return code % 3;
}

struct Box {
    int x0 = 320, y0 = 200, x1 = -1, y1 = -1; // both ends included; empty when x1 < x0
};

class Scenes {
  public:
    // Loads the pictures from `dir` (the current directory changes to it).
    explicit Scenes(const char *dir);
    // The scene code whose picture the frame's first SHOWN bytes are, or -1.
    int find(const uint8_t *frame) const;
    const std::vector<uint8_t> &scene(int code) const { return scenes_[code]; }
    // The table picture's palette, 6-bit as the DAC holds it, and widened to 8 bits.
    uint8_t dac[768], rgb[768];
    // Where the pixels of philosopher i's frame for state s have that
    // state's colour (grey, green, red) on the screen.
    Box marks[5][3];

  private:
    void compose(int code);
    void find_marks();
    std::vector<uint8_t> scenes_[SCENES];
};

// The text display's label colours as the DAC holds them: light grey, green, red.
extern const uint8_t STATE_DAC[3][3];
