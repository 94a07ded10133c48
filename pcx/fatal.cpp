/*
 * Ends the program on an error code, after freeing the tracked blocks and closing the streams that
 * pcx_fopen recorded and pcx_fclose has not yet dropped.
 */
#include <cstdlib>

#include "pcx.h"

// There is no portable way to close every open stream, so the module keeps
// its own list of the ones it opened.
static FILE *open_streams[16];

FILE *pcx_fopen(const char *name) {
    FILE *f = disk_open(name);
    if (!f) return nullptr;
    for (FILE *&slot : open_streams)
        if (!slot) {
            slot = f;
            return f;
        }
    // All 16 slots are taken: a stream fatal could not find is not handed out, and the caller gets
    // the same null as for a failed open.
    std::fclose(f);
    return nullptr;
}

void pcx_fclose(FILE *f) {
    // Emptied before the close, so that fatal never closes this stream a second time.
    for (FILE *&slot : open_streams)
        if (slot == f) slot = nullptr;
    std::fclose(f);
}

static const char *const MESSAGES[9] = {
    nullptr,
    "Error: No se puede abrir el archivo.",
    "Error: No es un PCX valido.",
    "Error: El PCX no es PCX version 5.",
    "Error: La codificacion usada en el PCX no es RLE.",
    "Error: La imagen no es de 8 bits (256 colores).",
    "Error: No se puede reservar memoria.",
    "Error: La memoria tiene problemas.",
    "Error: PCX demasiado grande!.",
};

void fatal(int16_t code) {
    // Code 0 exits without a message; 9 or -1 prints the unknown-error text with its number.
    if (code >= 1 && code <= 8)
        std::printf("\n%s", MESSAGES[code]);
    else if (code != 0)
        std::printf("\nError: Error desconocido (%d).", code);
    track_freeall();
    for (FILE *&slot : open_streams)
        if (slot) {
            std::fclose(slot);
            slot = nullptr;
        }
    std::exit(code);
}
