// What a replay reads back from the trace: the program that wrote it, every
// record as the trace port gave it, and the captures of the screen among them,
// on a track of their own beside the tracks made for people.
#include "tef.h"

#include <cinttypes>

namespace {
// A tid of its own across the file (tef.cpp): between the philosophers and
// the tasks.
constexpr int RECORDS_PID = 3, RECORDS_TID = 7;
} // namespace

void TefWriter::header(const std::string &program, const char *version) {
    meta(RECORDS_PID, 0, "process_name", "TOVRA: los registros del puerto", -1);
    meta(RECORDS_PID, 0, "process_sort_index", "", 2);
    meta(RECORDS_PID, RECORDS_TID, "thread_name", "registros", -1);
    line.clear();
    args.clear();
    line = "{\"ph\":\"M\",\"pid\":3,\"tid\":0,\"name\":\"tovra_ejecucion\"";
    arg("programa", program);
    arg("version", version);
    arg("formato", 1);
    write();
}

void TefWriter::record(const Event &e, uint64_t ns) {
    const TraceRecord &r = e.r;
    start("i", RECORDS_PID, RECORDS_TID, ns, "registro");
    char buf[160];
    snprintf(buf, sizeof buf, "[%u,%u,%u,%u,%" PRIu64 ",%u,%u,%u]", r.kind, r.flags, r.task,
             r.msclock, r.a, r.b, r.c, r.d);
    args = std::string("\"r\":") + buf;
    if (e.dropped) arg("perdidos", e.dropped);
    line += ",\"s\":\"t\"";
    write();
}

void TefWriter::capture(uint64_t ns, const std::string &file) {
    start("i", RECORDS_PID, RECORDS_TID, ns, "captura");
    arg("fichero", file);
    line += ",\"s\":\"g\"";
    write();
}
