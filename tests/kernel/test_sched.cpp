// Tasks, the scheduler and the timer handler, with ticks raised by hand.
#include "kit.h"

#include <cstring>

namespace {

// Each pass leaves its letter and then raises a tick itself.
void ticker(uint32_t letter) {
    for (;;) {
        trail += char(letter);
        tick();
    }
}

// Leaves its letter, sleeps, leaves it again on waking, and stops.
uint32_t slept_from, slept_until;
bool slept_flag; // the interrupt flag as task_sleep left it
uint32_t sleep_for = 55;
void sleeper(uint32_t letter) {
    trail += char(letter);
    cpu_cli();
    slept_from = msclock;
    cpu_sti();
    task_sleep(sleep_for);
    slept_flag = cpu_if();
    cpu_cli();
    slept_until = msclock;
    cpu_sti();
    trail += char(letter - 'A' + 'a');
    cpu_cli();
    task_block(0xB10C); // out of the way for good
}

void returns_at_once(uint32_t letter) { trail += char(letter); }

uint32_t seen_arg;
bool seen_flag;
void records_start(uint32_t arg) {
    seen_flag = cpu_if();
    seen_arg = arg;
}

KERNEL_TEST(Kernel, AdoptedMainTaskIsReadyAloneInTheRing) {
    kernel_run(1);
    ASSERT_NE(curtask, nullptr);
    EXPECT_TRUE(cpu_if());
    cpu_cli();
    Task *m = readyq.first();
    EXPECT_EQ(m->getkey(), 0u); // the first node of the program
    EXPECT_EQ(readyq.current(), m);
    EXPECT_EQ(m->getnext(), m);
    EXPECT_EQ(curtask, &m->tcb());
    EXPECT_EQ(curtask->stack, nullptr);
    EXPECT_EQ(curtask->tstate, T_READY);
    cpu_sti();
    for (int i = 0; i < 3; ++i) {
        tick(); // the main task alone is chosen again every time
        EXPECT_EQ(curtask, &m->tcb());
        EXPECT_EQ(curtask->tstate, T_RUNNING);
        EXPECT_EQ(readyq.current(), m);
    }
    EXPECT_EQ(msclock, 3u * 55);
}

KERNEL_TEST(Kernel, RoundRobinInCreationOrder) {
    kernel_run(1);
    EXPECT_EQ(task_create(ticker, 'A'), 1);
    EXPECT_EQ(task_create(ticker, 'B'), 2);
    for (int i = 0; i < 3; ++i) {
        trail += 'M';
        tick();
    }
    EXPECT_EQ(trail, "MABMABMAB");
    EXPECT_EQ(ring_keys(), (std::vector<uint32_t>{0, 1, 2}));
}

KERNEL_TEST(Kernel, FiveCreationsGiveConsecutiveKeysAndTheRingInOrder) {
    kernel_run(1);
    std::vector<uint32_t> want{0};
    for (int i = 0; i < 5; ++i) {
        int32_t k = task_create(ticker, 'a' + i);
        EXPECT_EQ(k, i + 1);
        want.push_back(uint32_t(k));
    }
    EXPECT_EQ(ring_keys(), want);
    EXPECT_EQ(kernel_live_stacks(), 5);
    tick();
    EXPECT_EQ(trail, "abcde");
}

// The task table has no fixed size: hundreds of tasks exist at once, each
// on its own guarded stack, as long as memory lasts. The host's stack table
// once stopped at 256 with memory to spare.
KERNEL_TEST(Kernel, HundredsOfTasksAtOnceAllRun) {
    kernel_run(1);
    constexpr int TASKS = 600;
    for (int i = 0; i < TASKS; ++i) ASSERT_EQ(task_create(ticker, 'a' + i % 26), i + 1) << i;
    EXPECT_EQ(readyq.err, 0);
    EXPECT_EQ(kernel_live_stacks(), TASKS);
    tick();
    EXPECT_EQ(trail.size(), size_t(TASKS)) << "every task ran once in the tick's turn";
    EXPECT_EQ(ring_keys().size(), size_t(TASKS + 1));
}

KERNEL_TEST(Kernel, CreationBeforeStartFailsWithMinusThree) {
    int32_t nodes = kernel_live_nodes();
    EXPECT_EQ(task_create(ticker, 'A'), -3);
    EXPECT_EQ(readyq.err, -3);
    EXPECT_EQ(readyq.first(), nullptr);
    EXPECT_EQ(kernel_live_nodes(), nodes);
    EXPECT_EQ(kernel_live_stacks(), 0);
    EXPECT_EQ(serial, 0);
    EXPECT_TRUE(cpu_if());
}

KERNEL_TEST(Kernel, CreationOutOfMemoryReleasesWhatItGot) {
    kernel_run(1);
    struct Case {
        uint32_t after; // allocations granted before the failure
        const char *what;
    };
    for (Case c : {Case{0, "stack"}, Case{1, "task record"}}) {
        SCOPED_TRACE(c.what);
        readyq.err = 0;
        uint16_t before = serial;
        kernel_fail_allocs(1, c.after);
        EXPECT_EQ(task_create(ticker, 'A'), -2);
        EXPECT_EQ(readyq.err, -2);
        EXPECT_EQ(kernel_live_stacks(), 0);
        EXPECT_EQ(serial, before);
        EXPECT_EQ(ring_keys(), std::vector<uint32_t>{0});
    }
    EXPECT_GT(task_create(ticker, 'A'), 0);
    EXPECT_EQ(readyq.err, -2); // a success does not clear it
}

KERNEL_TEST(Kernel, StartWithoutMemoryInstallsNothing) {
    isr_t bios = dos_getvect(8);
    pc_record_ports(true);
    kernel_fail_allocs(1);
    kernel_run(1);
    EXPECT_EQ(readyq.err, -2);
    EXPECT_EQ(curtask, nullptr);
    EXPECT_EQ(timerhooked, 0);
    EXPECT_EQ(dos_getvect(8), bios);
    EXPECT_TRUE(pc_port_record().empty());
    EXPECT_TRUE(cpu_if());
    tick(); // the previous handler alone sees it
    EXPECT_EQ(msclock, 0u);
    kernel_run(1); // memory again: now it starts
    EXPECT_EQ(timerhooked, 1);
    EXPECT_EQ(dos_getvect(8), timer_isr);
}

KERNEL_TEST(Kernel, NewTaskStartsWithInterruptsEnabledAndItsArgument) {
    const uint32_t args[] = {0, 0xDEADBEEFu, 0xFFFFFFFFu};
    kernel_run(1);
    for (uint32_t arg : args) {
        seen_flag = false;
        seen_arg = ~arg;
        task_create(records_start, arg);
        tick();
        EXPECT_TRUE(seen_flag);
        EXPECT_EQ(seen_arg, arg);
    }
}

KERNEL_TEST(Kernel, ReturnFromEntryEndsTheTaskAndReleasesIt) {
    kernel_run(1);
    int32_t nodes = kernel_live_nodes();
    task_create(returns_at_once, 'A');
    task_create(ticker, 'B');
    tick(); // A runs and ends; the task after it comes next, before main
    EXPECT_EQ(trail, "AB");
    EXPECT_EQ(ring_keys(), (std::vector<uint32_t>{0, 2}));
    tick(); // a later switch, off A's stack, releases it
    EXPECT_EQ(kernel_live_stacks(), 1);
    EXPECT_EQ(kernel_live_nodes(), nodes + 1);
}

KERNEL_TEST(Kernel, SecondFormStartsCodeInTheKernelWindow) {
    kernel_run(1);
    uintptr_t exit_at = reinterpret_cast<uintptr_t>(&task_exit);
    int32_t k = task_create_near(uint16_t(exit_at & 0xFFFF), 0);
    EXPECT_EQ(k, 1);
    tick(); // its entry is task_exit itself: it ends at once
    EXPECT_EQ(ring_keys(), std::vector<uint32_t>{0});
    tick();
    EXPECT_EQ(kernel_live_stacks(), 0);
}

KERNEL_TEST(Kernel, SleepBelowOneTickReturnsAtOnce) {
    kernel_run(1);
    task_create(ticker, 'A');
    cpu_cli();
    task_sleep(54);
    EXPECT_FALSE(cpu_if()); // not even the flag is touched
    cpu_sti();
    task_sleep(0);
    EXPECT_EQ(trail, "");
    EXPECT_EQ(curtask->tstate, T_READY);
}

KERNEL_TEST(Kernel, SleepOfOneTickWakesTwoTicksLater) {
    kernel_run(1);
    task_create(sleeper, 'S');
    tick(); // S sleeps at t = 55
    EXPECT_EQ(trail, "S");
    EXPECT_EQ(slept_from, 55u);
    cpu_cli();
    EXPECT_EQ(readyq.find(1)->tcb().wake, slept_from + 55);
    EXPECT_EQ(readyq.find(1)->tcb().tstate, T_SLEEPING);
    cpu_sti();
    tick(); // msclock = t + 55 = wake: passed over
    EXPECT_EQ(trail, "S");
    tick(); // t + 110: woken
    EXPECT_EQ(trail, "Ss");
    EXPECT_EQ(slept_until, slept_from + 110);
    EXPECT_TRUE(slept_flag);
}

KERNEL_TEST(Kernel, DueSleeperRunsBeforeTheReadyHead) {
    kernel_run(1);
    task_create(ticker, 'A');
    task_create(sleeper, 'B');
    tick(); // A, then B, which sleeps until 110 + 55
    EXPECT_EQ(trail, "AB");
    tick(); // msclock 165: A, whose tick (220) wakes B ahead of main
    EXPECT_EQ(trail, "ABAb");
}

// A sleep lasts its length to the tick wherever it begins: floor(ms / 55) + 1
// ticks, passed over while the clock equals its wake, across the clock's wrap
// at 2^32 as anywhere else.
KERNEL_TEST(Kernel, SleepLastsItsLengthWhereverTheClockStands) {
    struct Case {
        const char *what;
        uint32_t start, ms; // the clock when the sleep begins, and its length
    };
    const Case cases[] = {
        {"from the clock's start", 0, 1000},
        {"wake just below 2^32", 0xFFFFFF92u, 55}, // wake 0xFFFFFFC9, then the clock wraps
        {"wake exactly at 2^32", 0xFFFFFFFFu - 999, 1000},
        {"begun just below 2^32", 0xFFFFFFFFu, 4500},
        {"begun at 2^32 - 54, one tick", 0xFFFFFFCAu, 54 + 1},
        {"across 2^31", 0x7FFFFFFFu - 100, 1000},
        {"wake just below 2^31", 0x7FFFFFFFu - 1000, 1000},
        {"a virtual minute across the wrap", 0xFFFFFFFFu - 30000, 60000},
    };
    kernel_run(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        trail.clear();
        sleep_for = c.ms;
        cpu_cli();
        msclock = c.start - 55; // the tick that runs the sleeper adds 55
        cpu_sti();
        task_create(sleeper, 'S');
        tick();
        ASSERT_EQ(trail, "S");
        ASSERT_EQ(slept_from, c.start);
        const uint32_t want = c.ms / 55 + 1;
        uint32_t ticks = 0;
        while (trail == "S" && ticks <= want) {
            tick();
            ticks++;
        }
        EXPECT_EQ(trail, "Ss");
        EXPECT_EQ(ticks, want);
        EXPECT_EQ(slept_until - slept_from, 55 * want);
    }
}

KERNEL_TEST(Kernel, RunTwiceInstallsOnceStopTwiceRestoresTwice) {
    isr_t bios = dos_getvect(8);
    pc_record_ports(true);
    kernel_run(1);
    kernel_run(1);
    EXPECT_EQ(dos_getvect(8), timer_isr);
    EXPECT_EQ(oldtimer, bios);
    EXPECT_EQ(pc_port_record().size(), 3u);
    dos_setvect(8, nullptr);
    kernel_run(0);
    EXPECT_EQ(dos_getvect(8), bios);
    dos_setvect(8, nullptr);
    kernel_run(2); // any value but 1 stops
    EXPECT_EQ(dos_getvect(8), bios);
    kernel_run(1); // after a stop: nothing
    EXPECT_EQ(dos_getvect(8), bios);
    EXPECT_EQ(timerhooked, 1);
    std::vector<PortAccess> accesses = pc_port_record();
    ASSERT_EQ(accesses.size(), 9u);
    for (size_t i = 0; i < accesses.size(); i += 3) {
        EXPECT_EQ(accesses[i].port, 0x43);
        EXPECT_EQ(accesses[i].value, 0x3C);
        EXPECT_EQ(accesses[i + 1].port, 0x40);
        EXPECT_EQ(accesses[i + 1].value, 0xFF);
        EXPECT_EQ(accesses[i + 2].port, 0x40);
        EXPECT_EQ(accesses[i + 2].value, 0xFF);
    }
    EXPECT_TRUE(cpu_if());
}

KERNEL_TEST(Kernel, TimerRateWritesModeThenCount) {
    struct Case {
        int16_t hz;
        uint16_t count;
    };
    const Case cases[] = {{18, 0xFFFF}, {19, 62798}, {100, 11931}, {1000, 1193}, {32767, 36}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hz);
        pc_record_ports(true);
        timer_rate(c.hz);
        std::vector<PortAccess> t = pc_port_record();
        ASSERT_EQ(t.size(), 3u);
        EXPECT_TRUE(t[0].out && t[0].port == 0x43 && t[0].value == 0x3C);
        EXPECT_TRUE(t[1].out && t[1].port == 0x40 && t[1].value == (c.count & 0xFF));
        EXPECT_TRUE(t[2].out && t[2].port == 0x40 && t[2].value == (c.count >> 8));
        EXPECT_EQ(pc_timer_state().mode, 2);
        EXPECT_EQ(pc_timer_state().count, c.count);
    }
}

// The previous handler, seen from the kernel: it records the clock it finds.
isr_t bios_timer;
std::vector<uint32_t> chained_at;
void probe_timer() {
    chained_at.push_back(msclock);
    cpu_int(bios_timer);
}

KERNEL_TEST(Kernel, HardwareTickChainsFirstVoluntaryEntryNever) {
    bios_timer = dos_getvect(8);
    dos_setvect(8, probe_timer);
    kernel_run(1);
    task_create(sleeper, 'S');
    tick(); // S runs and sleeps: a voluntary entry
    EXPECT_EQ(trail, "S");
    EXPECT_EQ(chained_at, std::vector<uint32_t>{0}); // before the clock moved
    EXPECT_EQ(msclock, 55u);
    tick();
    EXPECT_EQ(chained_at, (std::vector<uint32_t>{0, 55}));
    EXPECT_EQ(msclock, 110u);
    EXPECT_EQ(chaincnt, 0);
    EXPECT_EQ(slicecnt, 0);
}

// What timer_isr found at each entry, before it acted on it.
struct Entry {
    int16_t yieldreq, tstate;
    uint32_t msclock;
    bool flag;
};
Entry entries[8];
int entered;
void note_entry() {
    if (entered < 8) entries[entered++] = {yieldreq, curtask->tstate, msclock, cpu_if()};
}

uint16_t empty_counter;
void sleeps(uint32_t) { task_sleep(55 * 1000); }
void exits(uint32_t) { task_exit(); }
void blocks(uint32_t) {
    cpu_cli();
    task_block(0xB10C);
}
void waits_on_zero(uint32_t) { sem_wait(&empty_counter); }
void receives_from_empty(uint32_t) { mbox_receive(77); }

// Every call that gives up the processor marks yieldreq and enters timer_isr,
// which takes the voluntary branch: no clock, no chaining, the mark cleared.
// A hardware tick enters it unmarked.
KERNEL_TEST(Kernel, EveryCallThatGivesUpTheProcessorEntersTheHandlerMarked) {
    struct Case {
        const char *what;
        entry_t task;
        int16_t state; // the task's state as the handler finds it
    };
    const Case cases[] = {
        {"task_sleep", sleeps, T_SLEEPING},
        {"task_exit", exits, T_DEAD},
        {"return from the entry function", returns_at_once, T_DEAD},
        {"task_block", blocks, T_BLOCKED},
        {"sem_wait on 0", waits_on_zero, T_BLOCKED},
        {"mbox_receive of an empty mailbox", receives_from_empty, T_BLOCKED},
    };
    kernel_run(1);
    timer_isr_probe = note_entry;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        task_create(c.task, 0);
        entered = 0;
        cpu_cli();
        uint32_t before = msclock;
        cpu_sti();
        tick(); // the task runs and gives up the processor, and main is back
        ASSERT_EQ(entered, 2);
        EXPECT_EQ(entries[0].yieldreq, 0) << "the tick";
        EXPECT_EQ(entries[1].yieldreq, 1) << "the call";
        EXPECT_EQ(entries[1].tstate, c.state);
        EXPECT_FALSE(entries[0].flag || entries[1].flag);
        EXPECT_EQ(entries[1].msclock, before + 55);
        cpu_cli();
        EXPECT_EQ(msclock, before + 55) << "the voluntary entry moved the clock";
        EXPECT_EQ(yieldreq, 0);
        EXPECT_EQ(slicecnt, 0);
        EXPECT_EQ(running_key(), 0u);
        cpu_sti();
    }
    timer_isr_probe = nullptr;
}

} // namespace

namespace {

// The tests' kernel checks its rule at run time: kernel data with
// interrupts enabled stops the program, in every build type.
KERNEL_TEST(Kernel, KernelDataTouchedWithInterruptsEnabledStops) {
    kernel_run(1);
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_DEATH(task_wake(5), "fallo interno");
    EXPECT_DEATH(readyq.find(0), "fallo interno");
    EXPECT_DEATH(mboxes.send(1, 1), "fallo interno");
    EXPECT_DEATH(task_block(5), "fallo interno");
    EXPECT_DEATH(schedule(), "fallo interno");
    EXPECT_DEATH(timer_isr(), "fallo interno");
}

// A kernel call returns with interrupts enabled whatever the state it was
// called in (the main task's calls that do not switch; SleepOfOneTick...
// shows task_sleep's).
uint16_t one_unit;
KERNEL_TEST(Kernel, EveryCallReturnsWithInterruptsEnabled) {
    struct Case {
        const char *what;
        void (*call)();
    };
    const Case cases[] = {
        {"kernel_run(1)", [] { kernel_run(1); }},
        {"task_create", [] { task_create(returns_at_once, 'A'); }},
        {"sem_signal", [] { sem_signal(&one_unit); }},
        {"sem_wait on 1", [] { sem_wait(&one_unit); }},
        {"mbox_send", [] { mbox_send(3, 30); }},
        {"mbox_peek", [] { mbox_peek(3); }},
        {"mbox_receive of a message", [] { mbox_receive(3); }},
    };
    kernel_run(1);
    for (bool masked : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (masked ? ", called masked" : ", called enabled"));
            if (masked) cpu_cli();
            c.call();
            EXPECT_TRUE(cpu_if());
        }
}

} // namespace
