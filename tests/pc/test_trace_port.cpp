// The trace port: absent until started, then every record comes out once, in
// order, with its bytes and a host time that never steps back; a full queue
// drops and counts, and says so on the next record, without ever waiting.
#include "machine.h"
#include "pc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr uint32_t CAPACITY = 8;

uint64_t mono_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000 + uint64_t(t.tv_nsec);
}

// A record of `len` bytes, each the sequence number plus its place.
void report(uint8_t seq, uint8_t len) {
    cpu_cli();
    for (uint8_t i = 0; i < len; ++i) mk_fp(TRACE_SEG, i)[0] = uint8_t(seq + i);
    port_out(TRACE_PORT, len);
    cpu_sti();
}

// No timer ticks but the tests' own: a tick's handler acknowledges it at
// the interrupt controller, a port access of its own among the recorded ones.
class TracePort : public ::testing::Test {
  protected:
    void SetUp() override { pc_timer_manual(true); }
};

std::vector<PcTraceEntry> drain_all() {
    std::vector<PcTraceEntry> got(64);
    got.resize(pc_trace_drain(got.data(), got.size()));
    return got;
}

// The device starts once per process, so the cases run in order in one test.
TEST_F(TracePort, AbsentThenRecordsInOrderAndDropsWhenFull) {
    EXPECT_EQ(port_in(TRACE_PORT), 0xFF) << "no device before the start";
    report(1, 4);
    ASSERT_TRUE(pc_trace_start(CAPACITY - 1)); // rounded up to a power of two
    EXPECT_EQ(port_in(TRACE_PORT), TRACE_PRESENT);
    EXPECT_TRUE(drain_all().empty()) << "a record written while absent is not kept";

    uint64_t before = mono_ns();
    struct Case {
        uint8_t seq, len, kept;
    } cases[] = {{10, 1, 1}, {20, 24, 24}, {30, TRACE_MAX, TRACE_MAX}, {40, 200, TRACE_MAX}};
    for (const Case &c : cases) report(c.seq, c.len);
    uint64_t after = mono_ns();
    std::vector<PcTraceEntry> got = drain_all();
    ASSERT_EQ(got.size(), std::size(cases));
    uint64_t last = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].len, cases[i].kept) << i;
        for (uint8_t b = 0; b < got[i].len; ++b)
            EXPECT_EQ(got[i].bytes[b], uint8_t(cases[i].seq + b));
        EXPECT_EQ(got[i].dropped, 0u);
        // The TSC's line is steered onto the host clock: a few microseconds of slack.
        EXPECT_GE(got[i].host_ns + 50000, before);
        EXPECT_LE(got[i].host_ns, after + 50000);
        EXPECT_GE(got[i].host_ns, last) << "time stepped back";
        last = got[i].host_ns;
    }

    for (uint8_t i = 0; i < CAPACITY + 3; ++i) report(uint8_t(100 + i), 2);
    EXPECT_EQ(pc_trace_dropped(), 3u);
    got = drain_all();
    ASSERT_EQ(got.size(), CAPACITY) << "the queue keeps the oldest and drops the rest";
    EXPECT_EQ(got.back().bytes[0], uint8_t(100 + CAPACITY - 1));
    report(200, 2);
    got = drain_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].dropped, 3u) << "the next record tells what was dropped before it";
    EXPECT_EQ(got[0].bytes[0], 200);
    EXPECT_EQ(pc_trace_written(), std::size(cases) + CAPACITY + 1);

    // The port recorder keeps what the program does with the other ports.
    pc_record_ports(true);
    report(210, 2);
    EXPECT_EQ(port_in(TRACE_PORT), TRACE_PRESENT);
    port_out(0x80, 1);
    std::vector<PortAccess> seen = pc_port_record();
    pc_record_ports(false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].port, 0x80);
}

// The clock is read at most once for a burst of records close together:
// each record's time lies between the host clock before the burst and after
// the record. A record far from the one before takes a reading of its own,
// and so does one after an interrupt (any wait of the CPU thread ends in
// one), however close it came: each case starts after one.
TEST_F(TracePort, TimesStayWithinTheHostClockAroundEachRecord) {
    ASSERT_TRUE(pc_trace_start(CAPACITY)); // as the test before, whether it ran or not
    drain_all();
    constexpr uint64_t SLACK_NS = 50000;
    enum Pause { NONE, SLEEP, SLEEP_THEN_INTERRUPT };
    struct Case {
        const char *name;
        uint32_t records;
        Pause before_each; // between the records of the case
    } cases[] = {
        {"a burst", CAPACITY, NONE},       {"each after an interrupt", 6, SLEEP_THEN_INTERRUPT},
        {"a burst again", CAPACITY, NONE}, {"far apart", 6, SLEEP},
        {"a last burst", CAPACITY, NONE},
    };
    uint64_t last = 0;
    for (const Case &c : cases) {
        std::vector<uint64_t> before, after;
        cpu_irq(1);
        for (uint32_t i = 0; i < c.records; ++i) {
            if (c.before_each != NONE) {
                timespec pause = {0, 2000000};
                nanosleep(&pause, nullptr);
            }
            if (c.before_each == SLEEP_THEN_INTERRUPT) cpu_irq(1);
            before.push_back(mono_ns());
            report(uint8_t(i), 8);
            after.push_back(mono_ns());
        }
        std::vector<PcTraceEntry> got = drain_all();
        ASSERT_EQ(got.size(), c.records) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            // In a burst a record may carry the reading of one before it
            // in the burst, whatever the host did to the thread since.
            uint64_t earliest = c.before_each == NONE ? before[0] : before[i];
            EXPECT_GE(got[i].host_ns + SLACK_NS, earliest) << c.name << " record " << i;
            EXPECT_LE(got[i].host_ns, after[i] + SLACK_NS) << c.name << " record " << i;
            EXPECT_GE(got[i].host_ns, last) << c.name << " record " << i << ": time stepped back";
            last = got[i].host_ns;
        }
    }
}

} // namespace
