// The trace port (pc.h): a debug port that queues what the program reports,
// stamped with the host's time, for a drain outside the program. The device
// knows nothing of what the records mean.
#include "internal.h"
#include "machine.h"
#include "stamp.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/mman.h>

namespace {

constexpr uint64_t PREFETCH_AHEAD = 16;

// One to a cache line, so that the drain reading one never takes from the
// writer a line it is still filling.
struct alignas(64) Slot {
    uint64_t stamp;
    uint32_t dropped;
    uint8_t len;
    alignas(16) uint8_t bytes[TRACE_MAX];
};

// One producer, the CPU thread with interrupts disabled; one consumer. What
// one side writes lies on lines of its own, apart from what the other reads
// at every record, so that no line goes back and forth between the cores
// record by record.
Slot *ring = nullptr;
size_t ring_bytes = 0;
bool drained_yet = false; // the drain's
uint64_t mask = 0;
const uint8_t *area = nullptr; // TRACE_SEG:0000h
std::atomic<bool> present{false};
bool tsc = false;
bool claim = false; // line_claim_known()
// A counter alone on its cache line.
struct alignas(64) Counter : std::atomic<uint64_t> {};
Counter head, tail, drops_total;

// The producer's own.
struct alignas(64) Producer {
    uint32_t drops_pending = 0; // dropped since its last record
    uint64_t tail_seen = 0;     // the consumer's tail when last read
    uint64_t last_read = 0;     // the counter at its last reading
    uint32_t span = 1;          // the records that took that reading
    uint32_t carry_left = 0;    // records that may still take it
    uint32_t waits_at_read = 0; // cpu_waits then
} me;

int64_t mono_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

uint64_t stamp() { return tsc ? stamp_read() : uint64_t(mono_ns()); }

// Reading the counter costs about as much as the rest of a record, and the
// kernel writes its records in bursts a few nanoseconds apart: within a
// burst a record takes the last reading instead. A burst is a run of
// records that came closer than DENSE_NS apiece; it carries a reading over
// at most CARRY records, and never past an interrupt or a halt, after which
// the counter is read again. Should the host stop the thread inside a burst,
// the records after the stop, up to the next reading, keep the time before.
constexpr int64_t DENSE_NS = 200;
constexpr uint32_t CARRY = 7;
uint64_t dense_stamps = 0; // DENSE_NS in stamps

uint64_t record_stamp() {
    uint32_t waits = cpu_waits.load(std::memory_order_relaxed);
    if (me.carry_left != 0 && waits == me.waits_at_read) {
        --me.carry_left;
        ++me.span;
        return me.last_read;
    }
    uint64_t now = stamp();
    bool dense = waits == me.waits_at_read && now - me.last_read < dense_stamps * me.span;
    me.carry_left = dense ? CARRY : 0;
    me.span = 1;
    me.last_read = now;
    me.waits_at_read = waits;
    return now;
}

// A stamp and the host time it stands for. The host may stop the thread
// between the two reads, so the tightest of a few brackets is kept.
struct Pair {
    uint64_t stamp;
    int64_t ns;
};

Pair read_pair() {
    Pair best{0, 0};
    int64_t best_gap = INT64_MAX;
    for (int i = 0; i < 5; ++i) {
        int64_t before = mono_ns();
        uint64_t s = stamp();
        int64_t after = mono_ns();
        if (after - before < best_gap) {
            best_gap = after - before;
            best = Pair{s, before + (after - before) / 2};
        }
    }
    return best;
}

// Stamps become host nanoseconds on the drain's side, along a line that is
// re-aimed at the host clock at every drain and never steps back: each piece
// starts where the last one ended.
struct alignas(64) Clock {
    Pair base{0, 0}, anchor{0, 0};
    double rate = 1.0, nominal = 1.0; // ns per stamp

    int64_t ns(uint64_t s) const {
        if (s <= anchor.stamp) return anchor.ns;
        return anchor.ns + int64_t(double(s - anchor.stamp) * rate);
    }
    void start();
    void measure(int64_t over);
    void calibrate();
    void reaim();
} clock_line;

constexpr int64_t CALIBRATE_NS = 2000000;
constexpr int64_t FIRST_GUESS_NS = 50000;  // enough to tell a burst's records apart
constexpr int64_t CATCH_UP_NS = 100000000; // an error is absorbed over this long
constexpr double MAX_STEER = 0.01;

// The rate the records are converted at is measured over CALIBRATE_NS from
// the start, which the start does not wait for: the drain's first call
// finishes it, and by then the time has usually passed already. The start
// takes a first guess, for the bursts alone.
void Clock::start() {
    base = anchor = read_pair();
    if (tsc) measure(FIRST_GUESS_NS);
}

// The rate from the start's reading to one at least `over` after it.
void Clock::measure(int64_t over) {
    Pair end;
    do {
        end = read_pair();
    } while (end.ns < base.ns + over);
    nominal = rate = double(end.ns - base.ns) / double(end.stamp - base.stamp);
}

void Clock::calibrate() {
    if (!tsc) return;
    measure(CALIBRATE_NS);
    anchor = base;
}

// After the records drained so far: the next piece starts now, steered so
// that it meets the host clock again within CATCH_UP_NS.
void Clock::reaim() {
    if (!tsc) return;
    Pair now = read_pair();
    int64_t here = ns(now.stamp);
    if (now.stamp > base.stamp && now.ns > base.ns + CALIBRATE_NS)
        nominal = double(now.ns - base.ns) / double(now.stamp - base.stamp);
    double steer = double(now.ns - here) / double(CATCH_UP_NS);
    if (steer > MAX_STEER) steer = MAX_STEER;
    if (steer < -MAX_STEER) steer = -MAX_STEER;
    anchor = Pair{now.stamp, here};
    rate = nominal * (1.0 + steer);
}

} // namespace

bool pc_trace_start(uint32_t capacity) {
    if (ring) return true;
    uint64_t n = 1;
    while (n < capacity) n <<= 1;
    // The host's zeroed pages, not touched yet: the start does not wait for
    // their thousand faults; the drain's first call has them made.
    ring_bytes = n * sizeof(Slot);
    void *m = mmap(nullptr, ring_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    ring = static_cast<Slot *>(m);
    mask = n - 1;
    area = mk_fp(TRACE_SEG, 0);
    tsc = stamp_steady();
    claim = line_claim_known();
    clock_line.start();
    dense_stamps = uint64_t(double(DENSE_NS) / clock_line.nominal);
    present.store(true);
    return true;
}

bool pc_trace_started() { return present.load(); }

uint8_t trace_in() { return present.load(std::memory_order_relaxed) ? TRACE_PRESENT : 0xFF; }

// The CPU thread, interrupts disabled: nothing else writes meanwhile.
void trace_out(uint8_t len) {
    if (!present.load(std::memory_order_relaxed)) return;
    uint64_t h = head.load(std::memory_order_relaxed);
    // The consumer's tail is read again only when the queue looks full, so
    // that its line does not travel between the cores at every record.
    if (h - me.tail_seen > mask) me.tail_seen = tail.load(std::memory_order_acquire);
    if (h - me.tail_seen > mask) {
        ++me.drops_pending;
        // One writer: a plain increment, no locked instruction.
        drops_total.store(drops_total.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
        return;
    }
    Slot &s = ring[h & mask];
    // The line of a record to come is asked for now, to be written: the
    // drain has read it, and its store would wait for it otherwise.
    line_claim(&ring[(h + PREFETCH_AHEAD) & mask], claim);
    s.stamp = record_stamp();
    s.dropped = me.drops_pending;
    me.drops_pending = 0;
    s.len = len < TRACE_MAX ? len : TRACE_MAX;
    // All of it, word by word as a record is written (a wider load of
    // narrower stores waits for them); len tells what is the record.
    for (int i = 0; i < TRACE_MAX; i += 8) {
        uint64_t word;
        memcpy(&word, area + i, 8);
        memcpy(s.bytes + i, &word, 8);
    }
    head.store(h + 1, std::memory_order_release);
}

size_t pc_trace_drain(PcTraceEntry *out, size_t max) {
    if (!ring) return 0;
    if (!drained_yet) {
        // So that no record waits on the host's first touch of a page. The
        // pages the producer has touched meanwhile keep what it wrote.
#ifdef MADV_POPULATE_WRITE
        madvise(static_cast<void *>(ring), ring_bytes, MADV_POPULATE_WRITE);
#endif
        clock_line.calibrate();
        drained_yet = true;
    }
    uint64_t t = tail.load(std::memory_order_relaxed);
    uint64_t h = head.load(std::memory_order_acquire);
    size_t n = h - t < max ? size_t(h - t) : max;
    const Slot *slots = ring;
    const uint64_t m = mask;
    for (size_t i = 0; i < n; ++i) {
        const Slot &s = slots[(t + i) & m];
        out[i].host_ns = s.stamp;
        out[i].dropped = s.dropped;
        out[i].len = s.len;
        // The whole slot, a copy of fixed size: len tells what is the record.
        memcpy(out[i].bytes, s.bytes, TRACE_MAX);
    }
    tail.store(t + n, std::memory_order_release);
    // Every record copied was stamped before the clock is read again here.
    for (size_t i = 0; i < n; ++i) out[i].host_ns = uint64_t(clock_line.ns(out[i].host_ns));
    clock_line.reaim();
    return n;
}

uint64_t pc_trace_written() { return head.load(); }

uint64_t pc_trace_dropped() { return drops_total.load(); }
