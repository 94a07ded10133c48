// Built without the window: no window opens and no capture is written.
#include "screen.h"

Screen *make_window() {
    return nullptr;
}
std::string capture_save() {
    return "";
}
