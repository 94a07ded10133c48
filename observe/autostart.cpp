// Linked into the programs: the run is recorded when TOVRA_TRACE or
// TOVRA_REPORT asks for it, and its files are finished however it ends.
#include "observe.h"

namespace {

void on_start() { observe_start_from_environment(); }

void on_end(int sig) { observe_end(sig); }

const PcObserver OBSERVER = {on_start, on_end};

struct Register {
    Register() { pc_register_observer(&OBSERVER); }
} registration;

} // namespace
