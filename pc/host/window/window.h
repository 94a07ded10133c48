// The window's one test seam. The programs never set it.
#pragma once

// Called in the middle of every present, once the rows to draw are chosen
// and before the snapshot is recorded as shown and drawn, so that a test can
// write the live frame there.
extern void (*window_mid_present)();
