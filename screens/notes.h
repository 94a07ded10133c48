// Lines for the user from the host's threads beside the screen's (the
// recorder): shown as a failed capture's are, on the note line of a screen
// drawn in the terminal and again after the run, or at once on standard
// error where no terminal is drawn.
#pragma once

#include <string>

// From any thread.
void host_note_post(const std::string &line);
// The screen's thread takes them, oldest first.
bool host_note_take(std::string &line);
