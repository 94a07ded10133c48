// The trace is read line by line, as the writer wrote it: one event a line.
// Only the lines a replay needs are parsed; every other event is for people
// and trace viewers, and is passed over whatever it holds.
#include "trace_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text.h"

namespace {

constexpr size_t LOOK_FOR_HEADER = 64; // events within which the writer names itself

// Gives the byte just past the first `what` between p and end, or null when it is absent. The
// range needs no closing zero.
const char *skip_to(const char *p, const char *end, const char *what) {
    size_t n = strlen(what);
    const void *at = memmem(p, size_t(end - p), what, n);
    return at ? static_cast<const char *>(at) + n : nullptr;
}

bool has(const std::string &line, const char *what) { return line.find(what) != std::string::npos; }

// Reads decimal digits and leaves p on the first character that is not one, so that the caller can
// check what follows. No digit at all is a failure, not a zero.
bool number(const char *&p, const char *end, uint64_t &v) {
    if (p >= end || *p < '0' || *p > '9') return false;
    v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        // Tested before the multiplication, so that v * 10 plus a digit cannot wrap round to a
        // small number that looks valid.
        if (v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + uint64_t(*p - '0');
    }
    return true;
}

// A string value after `"key":"`, with the escapes the writer makes.
bool string_of(const std::string &line, const char *key, std::string &out) {
    // The quotes and the colon are part of the search, so a longer key with the same ending does
    // not match.
    std::string k = std::string("\"") + key + "\":\"";
    size_t at = line.find(k);
    if (at == std::string::npos) return false;
    out.clear();
    for (size_t i = at + k.size(); i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') return true;
        if (c == '\\' && i + 1 < line.size()) {
            // Steps over the backslash, so that an escaped quote joins the text instead of ending
            // it.
            c = line[++i];
            if (c == 'u' && i + 4 < line.size()) {
                out += char(strtol(line.substr(i + 1, 4).c_str(), nullptr, 16));
                i += 4;
                continue;
            }
        }
        out += c;
    }
    return false;
}

// "ts":123.456 in microseconds, as nanoseconds.
bool stamp_of(const char *p, const char *end, uint64_t &ns) {
    p = skip_to(p, end, "\"ts\":");
    uint64_t us, frac = 0;
    if (!p || !number(p, end, us)) return false;
    if (p < end && *p == '.') {
        ++p;
        const char *f = p;
        // Exactly three digits, because the fraction is added as nanoseconds just as it is read:
        // 123.456 gives 123 * 1000 + 456 = 123456. A fraction of .45 would count as 45 ns instead
        // of 450, so it is refused.
        if (!number(p, end, frac) || p - f != 3) return false;
    }
    ns = us * 1000 + frac;
    return true;
}

// Fills e from the stamp and the eight numbers of the "r" list, which must stand without spaces.
// Nothing is stored in e until every check has passed, so a refused line leaves it as it was.
bool record_of(const std::string &line, Event &e) {
    const char *p = line.data(), *end = p + line.size();
    uint64_t ns;
    if (!stamp_of(p, end, ns)) return false;
    p = skip_to(p, end, "\"r\":[");
    if (!p) return false;
    uint64_t v[8];
    for (int i = 0; i < 8; ++i) {
        if (!number(p, end, v[i])) return false;
        // A comma must follow each of the first seven numbers and the bracket the eighth, so a
        // shorter or longer list is refused.
        if (p >= end || *p != (i == 7 ? ']' : ',')) return false;
        ++p;
    }
    // Checked before the casts below, which would turn a kind of 256 into 0 without a word. v[4]
    // is absent because it is stored without a cast.
    if (v[0] > 255 || v[1] > 255 || v[2] > 0xFFFF || v[3] > UINT32_MAX || v[5] > UINT32_MAX ||
        v[6] > UINT32_MAX || v[7] > UINT32_MAX)
        return false;
    e = Event{};
    e.r.kind = uint8_t(v[0]);
    e.r.flags = uint8_t(v[1]);
    e.r.task = uint16_t(v[2]);
    e.r.msclock = uint32_t(v[3]);
    e.r.a = v[4];
    e.r.b = uint32_t(v[5]);
    e.r.c = uint32_t(v[6]);
    e.r.d = uint32_t(v[7]);
    e.host_ns = ns;
    // The count is optional: a line without it leaves 0.
    uint64_t lost = 0;
    if (const char *q = skip_to(p, end, "\"perdidos\":")) number(q, end, lost);
    e.dropped = uint32_t(lost);
    return true;
}

// The texts of the run from their pieces, and which display it was.
std::string facts_of(RecordedRun &run) {
    // One unfinished text for each kind, so that pieces of a picture's name and of the banner may
    // come mixed. The range check on piece.what must stay ahead of its use as an index here.
    std::string piece_text[3];
    bool told = false;
    for (const Event &e : run.events) {
        const TraceRecord &r = e.r;
        // The display record ends the scan, so the texts count only if they were recorded before
        // it.
        if (r.kind == TR_DISPLAY) {
            run.text = trace_of<TR_DISPLAY>(r).text != 0;
            told = true;
            break;
        }
        if (r.kind != TR_TEXT) continue;
        TraceText piece = trace_of<TR_TEXT>(r);
        if (piece.what < TRACE_TEXT_PICTURE || piece.what > TRACE_TEXT_BANNER) continue;
        char bytes[TRACE_TEXT_PIECE];
        memcpy(bytes, &piece.bytes0, 8);
        memcpy(bytes + 8, &piece.bytes8, 4);
        memcpy(bytes + 12, &piece.bytes12, 4);
        std::string &t = piece_text[piece.what];
        size_t n = strnlen(bytes, sizeof bytes);
        t.append(bytes, n);
        // A piece with no zero byte is full, and its text goes on in the next piece of the same
        // kind. A text that fills its last piece exactly is closed by an empty one.
        if (n == sizeof bytes) continue;
        if (piece.what == TRACE_TEXT_PICTURE) {
            run.pictures.push_back(t);
        } else if (!t.empty()) {
            // The first byte of a banner text is its attribute and the rest its characters.
            // Attribute 0 comes as 0xFF, since a zero byte would end the text.
            uint8_t attr = uint8_t(t[0]);
            run.banner.push_back({attr == 0xFF ? uint8_t(0) : attr, t.substr(1)});
        }
        t.clear();
    }
    if (!told)
        return "el registro no dice qué pantalla mostró el programa: lo escribió una versión "
               "anterior de TOVRA; grábelo de nuevo con esta";
    if (run.banner.empty()) return "el registro no lleva el texto de la pancarta";
    if (!run.text) {
        if (run.pictures.size() != 7)
            return "el registro no nombra las siete imágenes de la escena";
        // The names come from the trace, so an empty one, one with a slash or one with a leading
        // dot is refused: "../x" must not lead to another folder.
        for (const std::string &p : run.pictures)
            if (p.empty() || p.find('/') != std::string::npos || p[0] == '.')
                return "el registro nombra una imagen que no es un nombre de fichero simple";
    }
    return "";
}

} // namespace

namespace {

// Line by line, as the file is read: the file itself is never held whole.
class Parser {
  public:
    explicit Parser(RecordedRun &r) : run(r) {}
    // One line without its newline; false, with `why`, when the file is no run.
    bool line(std::string &line); // trimmed in place
    std::string end();
    // Set whenever line() returns false; end() returns its reason instead of leaving it here.
    std::string why;

  private:
    RecordedRun &run;
    // Without header no record or capture is taken. The flag ours changes no decision, only which
    // message a trace without a header gets.
    bool started = false, header = false, ours = false, closed = false;
    size_t events = 0, lineno = 0, broken = 0; // broken: a line that is no event, if any
};

bool Parser::line(std::string &line) {
    ++lineno;
    size_t b = line.find_first_not_of(" \t\r");
    // Blank lines are counted, so that messages give the file's own line numbers, but they are no
    // event and do not make an earlier broken line an error.
    if (b == std::string::npos) return true;
    line.resize(line.find_last_not_of(" \t\r") + 1);
    if (b) line.erase(0, b);
    if (!started) {
        started = true;
        if (line[0] == '[') {
            // The bracket may stand alone or share its line with the first event; in that case the
            // rest of the line is handled below.
            line.erase(0, 1);
            if (line.empty()) return true;
        } else {
            why = line[0] == '{'
                      ? "no es un registro de TOVRA: es JSON, pero no una lista de eventos"
                      : "no es un registro de TOVRA (ni siquiera es JSON)";
            return false;
        }
    }
    // Only the last line may be cut short: the writer was stopped while writing it.
    if (broken) {
        // Reported only once another line follows, with the number of the broken line and not of
        // this one. If none follows, end() accepts the run as cut.
        why = printed("la línea %zu no es un evento", broken);
        return false;
    }
    if (closed) {
        why = printed("tiene texto después del cierre de la lista (línea %zu)", lineno);
        return false;
    }
    if (line == "]") {
        closed = true;
        return true;
    }
    if (line.back() == ',') line.pop_back();
    // Only the two outer braces are checked here. A lone comma has become empty by now, and
    // front() and back() need at least one character.
    if (line.empty() || line.front() != '{' || line.back() != '}') {
        broken = lineno;
        return true;
    }
    ++events;
    // The port's records first: they are nearly every other line.
    if (header && has(line, "\"name\":\"registro\"")) {
        Event e;
        if (!record_of(line, e)) {
            why = printed("el registro de la línea %zu está mal formado", lineno);
            return false;
        }
        run.events.push_back(e);
    } else if (header && has(line, "\"name\":\"captura\"")) {
        // The records read so far give the capture's place: after ten records it is 10, the replay
        // position at which those ten have been applied.
        Capture c{run.events.size(), ""};
        string_of(line, "fichero", c.file);
        run.captures.push_back(c);
    } else if (!header && has(line, "\"name\":\"tovra_ejecucion\"")) {
        header = true;
        string_of(line, "programa", run.program);
        string_of(line, "version", run.version);
    } else if (!header && has(line, "TOVRA: las tareas del núcleo")) {
        ours = true;
    }
    // The 64th event is the last that may carry the header; a foreign trace is given up there
    // instead of being read to its end.
    if (!header && events >= LOOK_FOR_HEADER) {
        why = ours ? "lo escribió una versión anterior de TOVRA, que no guardaba lo que una "
                     "repetición necesita; grábelo de nuevo con esta"
                   : "no es un registro de TOVRA: es una traza, pero de otro programa";
        return false;
    }
    return true;
}

std::string Parser::end() {
    if (!started) return "está vacío";
    if (!header)
        return ours ? "lo escribió una versión anterior de TOVRA, que no guardaba lo que una "
                      "repetición necesita; grábelo de nuevo con esta"
                    : "no es un registro de TOVRA: es una traza, pero de otro programa";
    // A missing closing bracket is no error: the run can still be replayed and is only marked as
    // cut.
    run.cut = !closed;
    if (run.events.empty()) return "no tiene ningún registro del núcleo";
    return facts_of(run);
}

} // namespace

std::string parse_recorded_run(const std::string &text, RecordedRun &run) {
    run = RecordedRun{};
    Parser p(run);
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        // The last line may lack its newline; it then ends with the text, and the next start falls
        // beyond the size and stops the loop.
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        if (!p.line(line)) return p.why;
        at = nl + 1;
    }
    return p.end();
}

std::string read_recorded_run(const std::string &path, RecordedRun &run) {
    run = RecordedRun{};
    // Non-blocking, so that a pipe with no writer is refused instead of waited for.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return printed("no se puede abrir %s (%s)", path.c_str(), strerror(errno));
    struct stat st;
    std::string why;
    if (fstat(fd, &st) != 0)
        why = printed("no se puede leer %s (%s)", path.c_str(), strerror(errno));
    else if (S_ISDIR(st.st_mode))
        why = path + " es una carpeta, no un registro";
    else if (!S_ISREG(st.st_mode))
        why = path + " no es un fichero normal (es una tubería o un dispositivo): no se lee";
    else if (uint64_t(st.st_size) > REPLAY_MAX_BYTES)
        why = printed("%s ocupa %s MB, más de los %llu MB que una repetición puede leer",
                      path.c_str(), decimal(double(st.st_size) / (1 << 20), 0).c_str(),
                      (unsigned long long)(REPLAY_MAX_BYTES >> 20));
    if (!why.empty()) {
        close(fd);
        return why;
    }
    Parser p(run);
    std::vector<char> buf(1 << 20);
    // Keeps the start of a line whose newline is not in the buffer yet, so that a line split
    // between two reads reaches the parser whole.
    std::string pending;
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = printed("no se puede leer %s (%s)", path.c_str(), strerror(errno));
            break;
        }
        if (n == 0) break;
        const char *at = buf.data(), *end = at + n;
        while (ok && at < end) {
            const char *nl = static_cast<const char *>(memchr(at, '\n', size_t(end - at)));
            if (!nl) {
                pending.append(at, end);
                break;
            }
            pending.append(at, nl);
            ok = p.line(pending);
            pending.clear();
            at = nl + 1;
        }
        if (!ok) break;
    }
    close(fd);
    // A last line without a newline is still waiting here. After a read error or a refused line it
    // is left alone, so that the first reason stands.
    if (why.empty() && ok && !pending.empty()) ok = p.line(pending);
    if (why.empty()) why = ok ? p.end() : p.why;
    return why.empty() ? "" : path + ": " + why;
}
