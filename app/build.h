// What the two builds differ in, besides the protocol's lock and grant
// (protocol.cpp) and the first action of the main loop (mainloop.cpp).
// TOVRA_MAILBOX is 1 for tovra_buzones and 0 for tovra_semaforos; it is set on
// the application library and nowhere else.
#pragma once

#include <cstdint>

#include "banner.h"

#ifndef TOVRA_MAILBOX
#error "TOVRA_MAILBOX must be defined by the build"
#endif

constexpr int BANNER_SEGMENTS = 6;

// The banner's lead-in and tail fade through the shade blocks 176-178 and the
// full block 219.
#if TOVRA_MAILBOX
constexpr const char *HELP_LINE2 =
    "Muestra el funcionamiento de buzones para el manejo de mutitareas.";
constexpr const char *BANNER_FILE = "bbuzon.pcx";
constexpr BannerSegment BANNER_TEXT[BANNER_SEGMENTS] = {
    {"\xB2\xB1\xB0  ", 0x70},
    {"Solucion de la cena de los filosofos con ", 0x7F},
    {"buzones ", 0x7C},
    {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x7E},
    {"Sistemas Operativos I", 0x70},
    {"  \xB0\xB1\xB2\xDB", 0x70},
};
#else
constexpr const char *HELP_LINE2 =
    "Muestra el funcionamiento de semaforos para el manejo de mutitareas.";
constexpr const char *BANNER_FILE = "bsemaf.pcx";
constexpr BannerSegment BANNER_TEXT[BANNER_SEGMENTS] = {
    {"\xB2\xB1\xB0  ", 0x00},
    {"Solucion de la cena de los filosofos con ", 0x0C},
    {"semaforos ", 0x0C},
    {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x0F},
    {"Sistemas Operativos I", 0x07},
    {"  \xB0\xB1\xB2\xDB", 0x00},
};
#endif
