// What the virtual PC's own keys do, for every screen alike. On the
// front-end thread.
#pragma once

#include <string>

#include "hostkeys.h"
#include "snapshot.h"

// Does what the key asks; for a capture, returns the file written ("" when
// it failed, or for any other key) and `line` says, in Spanish, where it went
// or why it failed (empty for any other key).
std::string host_act(HostAction action, const VideoSnapshot &video, std::string &line);
