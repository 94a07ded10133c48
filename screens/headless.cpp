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
        take_keys();
        return true;
    }
    void close() override { tty_give_back(); }
    // At the end of input nothing more is read, and nothing ends.
    void refresh(const VideoSnapshot &video) override { input_.pump(video); }
    void restore_async() override { tty_give_back_for_good(); }
    void resume() override {
        if (tty_held())
            tty_keys_mode();
        else
            take_keys();
    }

  private:
    // A terminal on standard input alone still types keys, not lines.
    static void take_keys() {
        if (isatty(0) && tty_hold(0)) tty_keys_mode();
    }
    KeyInput input_{0};
};

} // namespace

Screen *make_headless() { return new Headless; }
