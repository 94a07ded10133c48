// The pace the virtual clock keeps, in words for the panel and the note
// line: the speed asked while the host keeps it, the speed reached where it
// falls short. Pure.
#pragma once

#include <string>

// A speed as the panel writes it: "x4000", "x0,5", "x1/8".
std::string speed_text(double speed);
// Short of the speed asked by more than 5 %.
bool pace_short(double asked, double kept);
// "x1210 de x4000" where the pace falls short, else the speed asked.
std::string pace_text(double asked, double kept);
// The note line's words where the pace falls short; "" otherwise.
std::string pace_note(double asked, double kept);
