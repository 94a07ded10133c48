/*
 * Turns the command line's one word into either the help screen or the text display with its label
 * positions.
 */
#include <cstdio>

#include "build.h"
#include "settings.h"

int16_t textmode = 0;
LabelPos labelpos[PHILOSOPHERS] = {};

// Column, then row; draw_caption writes one row higher, so row 4 puts philosopher 0's caption on
// row 3.
static const LabelPos TEXT_LABELS[PHILOSOPHERS] = {{33, 4}, {53, 10}, {43, 19}, {23, 19}, {13, 10}};

static const char *const HELP[] = {
    "\nTOVRA: programa de enseñanza de sistemas operativos con un núcleo propio.",
    HELP_LINE2,
    "utilizando y resolviendo el problema de la cena de los filosofos.",
    "USO: TOVRA [-h|-t]",
    "DONDE:",
    "       -h   Esta pantalla de ayuda.",
    "       -t   Muestra el programa en modo texto.",
};

static void print_help() {
    // Line by line, each flushed: a pipe reader sees every line as it is written.
    for (const char *line : HELP) {
        fputs(line, stdout);
        fputc('\n', stdout);
        fflush(stdout);
    }
}

int read_option(int argc, char **argv) {
    // No word, several words or an unknown one is no error: the picture display runs.
    if (argc != 2) return 0;
    const char *w = argv[1];
    if (w[0] != '/' && w[0] != '-') return 0;
    // Only the second character counts, so "-text" works as "-t".
    switch (w[1]) {
    case 'H':
    case 'h':
    case '?':
        print_help();
        return 1;
    case 'T':
    case 't':
        textmode = 1;
        for (int i = 0; i < PHILOSOPHERS; i++) labelpos[i] = TEXT_LABELS[i];
        return 0;
    default:
        return 0;
    }
}
