// What the two builds differ in. TOVRA_MAILBOX is 1 for tovra_buzones and 0
// for tovra_semaforos; it is set on the application library and nowhere else.
#pragma once

#ifndef TOVRA_MAILBOX
#error "TOVRA_MAILBOX must be defined by the build"
#endif

#if TOVRA_MAILBOX
#define BUILD_HELP_LINE2 "Muestra el funcionamiento de buzones para el manejo de mutitareas."
#else
#define BUILD_HELP_LINE2 "Muestra el funcionamiento de semaforos para el manejo de mutitareas."
#endif
