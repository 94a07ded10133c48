/*
 * Holds the Spanish texts of the program in one table and turns an entry into bytes for the screen
 * or standard error. A message id is the index of its row, and the formatter copies that row's
 * text while filling each %s from an array of strings. The line printer formats into a stack
 * buffer, adds a newline and hands the bytes to a raw write loop. That path uses neither the heap
 * nor stdio, because the machine's signal handlers and its pre-constructor start-up code print
 * through it. The decimal helper stands apart and does use stdio and std::string.
 */
#include "messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// One-letter names keep the table's rows short. In the table, L rows are whole lines with the
// program's prefix, while P rows are fragments without a final full stop.
constexpr MsgKind L = MsgKind::LINE, N = MsgKind::NOTE, P = MsgKind::PART;
} // namespace

// In the order of Msg.
const MsgText MESSAGES[] = {
    {Msg::STACK_TOO_SMALL, L,
     "TOVRA: la pila del programa es demasiado pequeña (%s KiB); hace falta al menos %s KiB "
     "(ulimit -s)."},
    {Msg::INTERRUPTED, L, "TOVRA: interrumpido (%s)."},
    {Msg::TASK_STACK_OVERFLOW, L,
     "TOVRA: desbordamiento de la pila de una tarea; programa detenido."},
    {Msg::CRASH, L, "TOVRA: fallo grave (señal %s); programa detenido."},
    {Msg::SPEED_BAD, L,
     "TOVRA: TOVRA_SPEED=%s no vale: ha de ser un número de 0,015625 (1/64) a 4000; se usa 1."},
    {Msg::PAUSE_BAD, L, "TOVRA: TOVRA_PAUSE=%s no vale (0 o 1); el reloj empieza en marcha."},
    {Msg::DISK_NOT_ENTERED, L,
     "TOVRA: no se puede entrar en TOVRA_DISK=%s; se usa la carpeta actual."},
    {Msg::SCREEN_BAD, L,
     "TOVRA: TOVRA_SCREEN=%s no vale (auto, terminal, window, headless); se usa auto."},
    {Msg::TERM_PICTURE_BAD, L,
     "TOVRA: TOVRA_TERM_PICTURE=%s no vale (auto, sixel, kitty, symbols); se usa auto."},
    {Msg::PANEL_BAD, L, "TOVRA: TOVRA_PANEL=%s no vale (0 o 1); se usa 1."},
    {Msg::NO_SCREEN_THREAD, L,
     "TOVRA: sin hilo para la pantalla (falta memoria o procesos); programa detenido."},
    {Msg::SCREEN_FAILED, L, "TOVRA: la pantalla no pudo seguir; programa detenido."},
    {Msg::NO_SCREEN_MEMORY, L, "TOVRA: no queda memoria para la pantalla; programa detenido."},
    {Msg::TERM_NO_CURSOR, L,
     "TOVRA: %s no sabe colocar el cursor: no se dibuja nada; ESC termina."},
    {Msg::TERM_NO_DESCRIPTION, L,
     "TOVRA: sin descripción de %s ni de ansi: no se dibuja nada; ESC termina."},
    {Msg::TERM_UNSET, P, "TERM sin valor"},
    {Msg::NOTE_TERMINAL_SETTING, N, "TOVRA_SCREEN=terminal: la escena se dibuja en el terminal."},
    {Msg::NOTE_NO_WINDOW, N, "No se pudo abrir la ventana: la escena se dibuja en el terminal."},
    {Msg::NOTE_NO_DISPLAY, N, "Sin pantalla gráfica: la escena se dibuja en el terminal."},
    {Msg::PAGE_TOO_SMALL, N, "La pantalla es de 80 x 25: amplíe el terminal (ahora %s)."},
    {Msg::KEYS_INTRO, N, "PC virtual: F5-F8 reloj, F4/F12 captura, panel desde 116 x 25."},
    {Msg::PANEL_HINT, N, "Panel: amplíe el terminal a %s (F9 lo quita)."},
    {Msg::PANEL_HINT_BRIEF, N, "Panel: amplíe a %s."},
    {Msg::SIZE_COLS_ROWS, P, "%s x %s"},
    {Msg::SIZE_COLS, P, "%s columnas"},
    {Msg::SIZE_ROWS, P, "%s filas"},
    {Msg::SIZE_OR, P, "%s o a %s"},
    {Msg::WINDOW_TOO_SMALL, N, "Panel: agrande la ventana."},
    {Msg::WINDOW_KEEPS_SIZE, N, "Ventana maximizada: F9 no cambia su tamaño."},
    {Msg::PACE_SHORT, N, "El reloj va a %s, no a los %s pedidos: este ordenador no da para más."},
    {Msg::PANEL_NOTHING, N, "Nada informa al panel."},
    {Msg::CAPTURE_SAVED, N, "Captura guardada en %s"},
    {Msg::CAPTURE_FAILED, N, "No se pudo guardar la captura: %s"},
    {Msg::FILE_NO_FOLDER, P, "la carpeta no existe"},
    {Msg::CAPTURE_NO_PERMISSION, P, "no hay permiso para escribir en la carpeta"},
    {Msg::CAPTURE_READ_ONLY, P, "la carpeta es de solo lectura"},
    {Msg::CAPTURE_NOT_ENCODED, P, "no se pudo codificar la imagen"},
    {Msg::CAPTURE_NO_NAMES, P, "no quedan nombres libres para capturas"},
    {Msg::FONT_NOT_8X16, P, "la fuente no es de 8 x 16"},
    {Msg::FONT_NOT_PSF, P, "no es una fuente PSF"},
    {Msg::FONT_INCOMPLETE, P, "la fuente está incompleta"},
    {Msg::FONT_UNREADABLE, P, "no se puede leer la fuente %s"},
    // The recorder's files: a setting=path refused, cut or not written, and why.
    {Msg::RECORD_REFUSED, L, "TOVRA: %s no se escribe (%s); la ejecución sigue sin %s."},
    {Msg::RECORD_CUT, L, "TOVRA: %s (%s) se ha cortado tras su último suceso entero: %s."},
    {Msg::RECORD_NOT_WRITTEN, L, "TOVRA: no se pudo escribir %s (%s): %s."},
    {Msg::RECORD_IS_FOLDER, P, "es una carpeta"},
    {Msg::RECORD_IS_FIFO, P, "es una tubería (FIFO), no un fichero normal"},
    {Msg::RECORD_IS_DEVICE, P, "es un terminal o un dispositivo, no un fichero normal"},
    {Msg::RECORD_IS_OTHER, P, "no es un fichero normal"},
    {Msg::RECORD_IS_PICTURE, P, "es una imagen que el programa lee"},
    {Msg::RECORD_IS_READ_ONLY, P, "es de solo lectura"},
    {Msg::RECORD_IS_DANGLING, P, "es un enlace simbólico a un nombre que no existe"},
    {Msg::FILE_NOT_A_FOLDER, P, "una parte del nombre no es una carpeta"},
    {Msg::FILE_NO_PERMISSION, P, "sin permiso para escribir allí"},
    {Msg::FILE_READ_ONLY_DISK, P, "el disco es de solo lectura"},
    {Msg::FILE_NAME_TOO_LONG, P, "el nombre es demasiado largo"},
    {Msg::FILE_LINK_LOOP, P, "demasiados enlaces simbólicos seguidos"},
    {Msg::FILE_DISK_FULL, P, "no queda espacio en el disco"},
    {Msg::FILE_QUOTA, P, "se agotó la cuota de disco"},
    {Msg::FILE_TOO_LARGE, P, "el fichero ha llegado al tamaño máximo"},
    {Msg::FILE_IO_ERROR, P, "error de entrada y salida del disco"},
    {Msg::RECORD_THE_TRACE, P, "el registro"},
    {Msg::RECORD_THE_REPORT, P, "el informe"},
    {Msg::RECORD_NO_THREAD, L,
     "TOVRA: sin hilo para el registro y el panel (falta memoria o procesos); la ejecución "
     "sigue sin ellos."},
    {Msg::RECORD_SAME_FILE, L,
     "TOVRA: TOVRA_TRACE y TOVRA_REPORT nombran el mismo fichero; solo se escribe el registro."},
    {Msg::RECORD_NO_MEMORY, L,
     "TOVRA: no hay memoria para el registro; la ejecución sigue sin él."},
};
// Taken from the initialiser, so it follows the table as rows are added or removed. It bounds the
// lookup but doesn't check the order of the rows.
const size_t MESSAGE_COUNT = sizeof MESSAGES / sizeof *MESSAGES;

// Looks up by position alone; the id stored in the row is not compared. A row out of step with Msg
// would therefore give another message's text.
const MsgText &message(Msg id) {
    size_t i = size_t(id);
    // An id beyond the table falls back to the first row, so the reference is valid for any value.
    return i < MESSAGE_COUNT ? MESSAGES[i] : MESSAGES[0];
}

// Returns the bytes stored, not the length the full text would have had as snprintf does.
// INTERRUPTED with the argument SIGTERM gives "TOVRA: interrumpido (SIGTERM)."
size_t msg_format(char *buf, size_t size, Msg id, const char *const *args, size_t nargs) {
    // With no room even for the terminator, buf is left untouched.
    if (size == 0) return 0;
    size_t n = 0, next = 0;
    auto add = [&](const char *s, size_t len) {
        // Keeps one byte back for the terminator: with size 8, at most 7 bytes are stored and the
        // rest is dropped.
        for (size_t i = 0; i < len && n + 1 < size; i++) buf[n++] = s[i];
    };
    for (const char *p = message(id).text; *p; p++) {
        if (p[0] == '%' && p[1] == 's') {
            // A missing or null argument becomes empty text. Arguments are copied without being
            // scanned, so a %s inside one stays as it is.
            const char *a = next < nargs && args[next] ? args[next] : "";
            next++;
            add(a, strlen(a));
            // Steps over the 's'; the loop's own increment steps over the '%'.
            p++;
        } else {
            add(p, 1);
        }
    }
    buf[n] = '\0';
    return n;
}

// Goes by length, so s needs no terminator. A short write continues from where it stopped.
void msg_write(const char *s, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDERR_FILENO, s, n);
        // On an error, or when nothing was written, the remaining bytes are given up.
        if (w <= 0) break;
        s += w;
        n -= size_t(w);
    }
}

void msg_say(Msg id, const char *const *args, size_t nargs) {
    char buf[512];
    size_t n = msg_format(buf, sizeof buf - 1, id, args, nargs);
    // Replaces the terminator. n is at most 510 here, so the newline still fits in the 512 bytes.
    buf[n++] = '\n';
    msg_write(buf, n);
}

// Writes a number with the decimal comma the Spanish texts use: 18.2 with one decimal gives
// "18,2".
std::string msg_decimal(double v, int decimals) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", decimals, v);
    for (char *c = buf; *c; c++)
        if (*c == '.') *c = ',';
    return buf;
}
