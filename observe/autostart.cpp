// Linked into the programs: the run is recorded when TOVRA_TRACE or
// TOVRA_REPORT asks for it, and its files are finished however it ends.
#include "observe.h"

namespace {

void on_start() { observe_start_from_environment(); }

void on_end(int sig) { observe_end(sig); }

void on_capture(const char *file) { observe_captured(file); }

const PcObserver OBSERVER = {on_start, on_end, on_capture};

struct Register {
    Register() { pc_register_observer(&OBSERVER); }
} registration;

} // namespace
