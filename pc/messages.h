// Every line the virtual PC says to its user, in one table and one voice:
// Spanish with its accents, decimals with a comma. A LINE goes to standard
// error and begins "TOVRA: "; a NOTE stands on a screen (its note row, the
// panel); a PART is a piece that goes into another. Each text is a format
// whose only placeholder is %s, filled in order; a line or note ends with a
// full stop, unless it ends with what fills its last %s (a path).
// A new message: a name in Msg, a row in the table (messages.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class Msg : uint8_t {
    // The machine and its settings.
    STACK_TOO_SMALL,
    INTERRUPTED,
    TASK_STACK_OVERFLOW,
    CRASH,
    SPEED_BAD,
    PAUSE_BAD,
    DISK_NOT_ENTERED,
    // The screens.
    SCREEN_BAD,
    TERM_PICTURE_BAD,
    PANEL_BAD,
    NO_SCREEN_THREAD,
    SCREEN_FAILED,
    NO_SCREEN_MEMORY,
    TERM_NO_CURSOR,
    TERM_NO_DESCRIPTION,
    TERM_UNSET,
    NOTE_TERMINAL_SETTING,
    NOTE_NO_WINDOW,
    NOTE_NO_DISPLAY,
    PAGE_TOO_SMALL,
    KEYS_INTRO,
    PANEL_HINT,
    PANEL_HINT_BRIEF,
    SIZE_COLS_ROWS,
    SIZE_COLS,
    SIZE_ROWS,
    SIZE_OR,
    WINDOW_TOO_SMALL,
    WINDOW_KEEPS_SIZE,
    PACE_SHORT,
    PANEL_NOTHING,
    // Captures.
    CAPTURE_SAVED,
    CAPTURE_FAILED,
    FILE_NO_FOLDER,
    CAPTURE_NO_PERMISSION,
    CAPTURE_READ_ONLY,
    CAPTURE_NOT_ENCODED,
    CAPTURE_NO_NAMES,
    FONT_NOT_8X16,
    FONT_NOT_PSF,
    FONT_INCOMPLETE,
    FONT_UNREADABLE,
    // The recording.
    RECORD_REFUSED,
    RECORD_CUT,
    RECORD_NOT_WRITTEN,
    RECORD_IS_FOLDER,
    RECORD_IS_FIFO,
    RECORD_IS_DEVICE,
    RECORD_IS_OTHER,
    RECORD_IS_PICTURE,
    RECORD_IS_READ_ONLY,
    RECORD_IS_DANGLING,
    FILE_NOT_A_FOLDER,
    FILE_NO_PERMISSION,
    FILE_READ_ONLY_DISK,
    FILE_NAME_TOO_LONG,
    FILE_LINK_LOOP,
    FILE_DISK_FULL,
    FILE_QUOTA,
    FILE_TOO_LARGE,
    FILE_IO_ERROR,
    RECORD_THE_TRACE,
    RECORD_THE_REPORT,
    RECORD_NO_THREAD,
    RECORD_SAME_FILE,
    RECORD_NO_MEMORY,
};

enum class MsgKind : uint8_t { LINE, NOTE, PART };

struct MsgText {
    Msg id;
    MsgKind kind;
    const char *text;
};

extern const MsgText MESSAGES[];
extern const size_t MESSAGE_COUNT;

const MsgText &message(Msg id);

// The text with each %s filled by the next of args; what has no arg stays
// empty. Into buf, always terminated; no allocation, so that a signal
// handler may use it. Returns the length written.
size_t msg_format(char *buf, size_t size, Msg id, const char *const *args, size_t nargs);

// The same, as a string (a LINE without its newline).
template <class... A>
std::string msg(Msg id, const A &...args) {
    std::string parts[] = {std::string(), std::string(args)...};
    const char *ptrs[sizeof...(A) + 1] = {};
    for (size_t i = 0; i < sizeof...(A); i++) ptrs[i] = parts[i + 1].c_str();
    char buf[1024];
    size_t n = msg_format(buf, sizeof buf, id, ptrs, sizeof...(A));
    return std::string(buf, n);
}

// A LINE on standard error, with its newline; msg_say from a signal
// handler too.
void msg_say(Msg id, const char *const *args = nullptr, size_t nargs = 0);
void msg_write(const char *text, size_t n);
template <class... A>
void msg_line(Msg id, const A &...args) {
    std::string line = msg(id, args...) + "\n";
    msg_write(line.data(), line.size());
}

// A number as the messages write it: a comma before the decimals.
std::string msg_decimal(double v, int decimals);
