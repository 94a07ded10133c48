// The run of the demonstration, from the pictures to the last screen.
#pragma once

void run_demo();
