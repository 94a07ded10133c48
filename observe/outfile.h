// Where the run's files may be written, and writing them so that nothing the
// user had is lost. A setting is checked when the machine powers on, with
// nothing opened; the file is opened only once the run gives it something to
// hold, so a run that never starts (the help screen, a missing picture)
// leaves every file as it was. Only plain files are written (and /dev/null):
// never a picture of the program's disk, a pipe, a terminal or a device.
// Names are followed through symbolic links; the rules hold for the target.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

struct OutTarget {
    std::string given;        // as the setting named it
    std::string path;         // as it will be opened
    const char *setting = ""; // "TOVRA_TRACE"
    const char *what = "";    // "el registro"
    bool discard = false;     // /dev/null: accepted, nothing kept
    std::string identity;     // equal for two names of one file
};

// False, after one Spanish line on standard error, when the name may not be
// written; the run then goes on without that file.
bool outfile_check(const char *setting, const char *what, const std::string &given,
                   const std::string &path, OutTarget &out);

// The trace, written as the run goes on. Its stream takes whole events, each
// after a line break; when the disk refuses a write, the file is cut after
// its last whole event and closed by `cut_closing`, room for which is kept
// ahead of what was written, and whatever follows is dropped.
class OutStream {
  public:
    // Opened, checked again and emptied; null with `error` set when it cannot be.
    FILE *open(const OutTarget &t, std::string &error);
    // Once after a failure: the file ends with its last whole event, then
    // `closing`. True when a failure is waiting for it.
    bool failed() const;
    void cut(const std::string &closing);
    const std::string &error() const { return error_; }
    int err() const;

    struct Sink;

  private:
    Sink *sink_ = nullptr;
    std::string error_;
};

// The report, written whole at the end: into a new file beside the old one,
// which takes its place only once complete; the old file stays otherwise.
// False with `error` set when it could not be written.
bool outfile_replace(const OutTarget &t, const std::string &content, std::string &error);

// ---- The lines said about these files, all of them in one place.
std::string outfile_text_refused(const OutTarget &t, const std::string &why);
std::string outfile_text_cut(const OutTarget &t, int err);
std::string outfile_text_not_written(const OutTarget &t, int err);

std::string outfile_reason(int err);
// A name as a line may show it: control characters escaped, a long one cut.
std::string outfile_shown(const std::string &path);
