// The run of the demonstration, from the pictures to the last screen.
#pragma once

void run_demo();
// The five philosophers' tasks, each named in the trace as one, and the
// roles of the lock and the grants told. The kernel runs already.
void start_philosophers();
