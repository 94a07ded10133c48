// What the builds differ in, besides the protocol's lock and grant
// (protocol.cpp) and the first action of the main loop (mainloop.cpp).
// TOVRA_MAILBOX is 1 for tovra_buzones and 0 for the others. TOVRA_FORKS is 0
// for the lock-and-grant protocol of tovra_buzones and tovra_semaforos; 1 for
// tovra_ingenuo, whose forks are semaphores each philosopher takes left, then
// right (it can deadlock); 2 for tovra_ordenado, where he takes the
// lower-numbered first (it cannot). Both are set on the application library
// and nowhere else.
#pragma once

#include <cstdint>

#include "banner.h"

#ifndef TOVRA_MAILBOX
#error "TOVRA_MAILBOX must be defined by the build"
#endif
#ifndef TOVRA_FORKS
#error "TOVRA_FORKS must be defined by the build"
#endif
#if TOVRA_MAILBOX && TOVRA_FORKS
#error "the fork builds use semaphores"
#endif

// Philosopher i's sheet: three frames, one per state; in the fork builds two
// more, hungry with his left fork and with his right fork in hand.
#if TOVRA_FORKS
constexpr const char *SHEET_FILES[5] = {"tfilo1.pcx", "tfilo2.pcx", "tfilo3.pcx", "tfilo4.pcx",
                                        "tfilo5.pcx"};
#else
constexpr const char *SHEET_FILES[5] = {"filo1.pcx", "filo2.pcx", "filo3.pcx", "filo4.pcx",
                                        "filo5.pcx"};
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
#elif TOVRA_FORKS == 1
constexpr const char *HELP_LINE2 =
    "Muestra el interbloqueo de semaforos sin orden para el manejo de mutitareas.";
constexpr const char *BANNER_FILE = "bingen.pcx";
constexpr BannerSegment BANNER_TEXT[BANNER_SEGMENTS] = {
    {"\xB2\xB1\xB0  ", 0x00},        {"Interbloqueo en la cena de los filosofos con ", 0x0C},
    {"tenedores sin orden ", 0x0E},  {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x0F},
    {"Sistemas Operativos I", 0x07}, {"  \xB0\xB1\xB2\xDB", 0x00},
};
#elif TOVRA_FORKS == 2
constexpr const char *HELP_LINE2 =
    "Muestra el funcionamiento de semaforos en orden para el manejo de mutitareas.";
constexpr const char *BANNER_FILE = "borden.pcx";
constexpr BannerSegment BANNER_TEXT[BANNER_SEGMENTS] = {
    {"\xB2\xB1\xB0  ", 0x00},        {"Solucion de la cena de los filosofos con ", 0x0A},
    {"tenedores en orden ", 0x0E},   {"[ Equipo TOVRA: un nucleo multitarea propio, 2026 ] ", 0x0F},
    {"Sistemas Operativos I", 0x07}, {"  \xB0\xB1\xB2\xDB", 0x00},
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
