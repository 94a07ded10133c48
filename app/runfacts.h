// What a replay of the run needs besides the kernel's records: the pictures'
// names, the banner's text and which display runs, told to the trace port
// once, before the first state is drawn.
#pragma once

// An attribute of 0 (black on black) goes as FFh, since a zero ends a text.
void tell_display();
