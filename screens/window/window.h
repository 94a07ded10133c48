// The window module's one entry, which the front end looks up when a window
// is to open (window_load.cpp), and its one test seam.
#pragma once

class Screen;
extern "C" [[gnu::visibility("default")]] Screen *tovra_make_window();

// The programs never set it.
// Called in the middle of every present, once the rows to draw are chosen
// and before the snapshot is recorded as shown and drawn, so that a test can
// write the live frame there.
extern void (*window_mid_present)();
