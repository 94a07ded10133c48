// No display: nothing is drawn; keys come from standard input, read as a
// terminal would send them, so that scripts and tests can drive the program.
#include <unistd.h>

#include "input.h"
#include "screen.h"
#include "tty.h"

namespace {

class Headless : public Screen {
  public:
    bool open() override {
        // A terminal on standard input alone still types keys, not lines.
        if (isatty(0) && tty_hold(0)) tty_keys_mode();
        return true;
    }
    void close() override { tty_give_back(); }
    // At the end of input nothing more is read, and nothing ends.
    void refresh(const VideoSnapshot &video) override { input_.pump(video); }
    void restore_async() override { tty_give_back(); }

  private:
    KeyInput input_{0};
};

} // namespace

Screen *make_headless() { return new Headless; }
