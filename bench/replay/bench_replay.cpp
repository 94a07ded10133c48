// The replay on the trace named by TOVRA_BENCH_REPLAY_TRACE (bench/replay.py
// records one of an hour): a plain reading of the file, the reading that
// keeps its records, opening it to its first screen (reading and every
// checkpoint), and one jump to a random instant, with the slowest jump seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "display.h"
#include "engine.h"
#include "pcx.h"
#include "settings.h"
#include "trace_read.h"

namespace {

std::string trace_path() {
    const char *p = getenv("TOVRA_BENCH_REPLAY_TRACE");
    return p ? p : "";
}

// The screen the run needs, once: the pictures and their mode, or the labels.
bool prepare(const RecordedRun &run) {
    static bool done = false;
    if (done) return true;
    done = true;
    replay_screen(run, TOVRA_ASSETS);
    return true;
}

void BM_replay_plain_read(benchmark::State &st) {
    std::vector<char> buf(1 << 20);
    for (auto _ : st) {
        int fd = open(trace_path().c_str(), O_RDONLY);
        if (fd < 0) return st.SkipWithError("TOVRA_BENCH_REPLAY_TRACE names no file");
        size_t lines = 0;
        for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;)
            lines += size_t(std::count(buf.data(), buf.data() + n, '\n'));
        close(fd);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_replay_plain_read)->Unit(benchmark::kMillisecond);

void BM_replay_parse(benchmark::State &st) {
    for (auto _ : st) {
        RecordedRun run;
        std::string why = read_recorded_run(trace_path(), run);
        if (!why.empty()) return st.SkipWithError(why.c_str());
        st.counters["registros"] = double(run.events.size());
    }
}
BENCHMARK(BM_replay_parse)->Unit(benchmark::kMillisecond);

// What a user waits for before the first screen: the file read and every
// checkpoint kept, the start drawn.
void BM_replay_open(benchmark::State &st) {
    for (auto _ : st) {
        RecordedRun run;
        std::string why = read_recorded_run(trace_path(), run);
        if (!why.empty()) return st.SkipWithError(why.c_str());
        prepare(run);
        Replay r;
        why = r.load(run);
        if (!why.empty()) return st.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(r.pos());
    }
}
BENCHMARK(BM_replay_open)->Unit(benchmark::kMillisecond);

void BM_replay_seek(benchmark::State &st) {
    static RecordedRun run;
    static Replay r;
    static bool loaded = false;
    if (!loaded) {
        std::string why = read_recorded_run(trace_path(), run);
        if (!why.empty()) return st.SkipWithError(why.c_str());
        prepare(run);
        why = r.load(run);
        if (!why.empty()) return st.SkipWithError(why.c_str());
        loaded = true;
    }
    std::mt19937_64 pick(42);
    std::uniform_int_distribution<size_t> any(0, r.size());
    double slowest = 0;
    for (auto _ : st) {
        size_t to = any(pick);
        auto t0 = std::chrono::steady_clock::now();
        r.seek(to);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        slowest = std::max(slowest, ms);
    }
    st.counters["max_ms"] = slowest;
    st.counters["minutos"] = r.last_ms() / 60000.0;
}
BENCHMARK(BM_replay_seek)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
