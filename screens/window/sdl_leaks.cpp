// The leak checker of the sanitizer build reads its suppressions from the
// program at start, before any window module is loaded: what SDL keeps until
// the process ends (its per-thread error text, the session bus) is not ours
// to free.
#include "sanitizer.h"

#ifdef PC_ASAN
extern "C" const char *__lsan_default_suppressions() { return "leak:libSDL2\nleak:libdbus-1\n"; }
#endif
