// The fork builds' real demonstration, ticks raised by hand, its records read
// back into the observer after every tick. At every redraw, inside the lock,
// what the protocol shows must be sound: no two neighbours eat, an eater
// shows both his forks, no fork is shown in two hands, a fork shown held is
// taken (its semaphore 0), and one fork alone is the one taken first.
// tovra_ordenado: 100,000 state changes and never a deadlock, on the panel or
// in the report. tovra_ingenuo: the run goes on until the kernel holds every
// philosopher blocked, and then the observer has named that very cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "feed.h"
#include "kernel.h"
#include "live.h"
#include "machine.h"
#include "protocol.h"
#include "random.h"
#include "report.h"
#include "settings.h"
#include "startup.h"
#include "state.h"

extern uint16_t forksem[PHILOSOPHERS];

namespace {

const long CHANGES = 100000;
int16_t last[PHILOSOPHERS];
long changes = 0, redraws = 0, faults = 0;
std::string first_fault;

int left(int i) { return (i + PHILOSOPHERS - 1) % PHILOSOPHERS; }

void fault(const std::string &what) {
    if (!faults++) first_fault = what + " at redraw " + std::to_string(redraws);
}

// Inside the lock.
void on_redraw() {
    ++redraws;
    for (int i = 0; i < PHILOSOPHERS; i++)
        if (state[i] != last[i]) ++changes, last[i] = state[i];
    for (int i = 0; i < PHILOSOPHERS; i++) {
        int r = (i + 1) % PHILOSOPHERS;
        if (state[i] == EATING && state[r] == EATING) fault("neighbours eat");
        if (state[i] == EATING && holding[i] != (FORK_LEFT | FORK_RIGHT))
            fault("an eater without a fork");
        if (state[i] == THINKING && holding[i]) fault("a thinker with a fork");
        // Fork i is philosopher i's right fork and philosopher i + 1's left.
        bool by_i = holding[i] & FORK_RIGHT, by_r = holding[r] & FORK_LEFT;
        if (by_i && by_r) fault("a fork in two hands");
        if ((by_i || by_r) && forksem[i] != 0) fault("a fork shown held and free");
        if (holding[i] == FORK_LEFT || holding[i] == FORK_RIGHT) {
            int lower = std::min(left(i), i);
            bool left_first = TOVRA_FORKS == 1 || left(i) == lower;
            if (holding[i] != (left_first ? FORK_LEFT : FORK_RIGHT)) fault("the second fork first");
        }
    }
}

bool panel_says_deadlock(const PanelText &p) {
    for (int r = 0; r < PANEL_ROWS; r++) {
        std::string row = p.row_text(r);
        if (row.find("INTERBLOQUEO") != std::string::npos ||
            row.find("ATASCO") != std::string::npos)
            return true;
    }
    return false;
}

// Interrupts disabled.
int blocked_tasks() {
    int n = 0;
    Task *h = blockedq.first();
    for (Task *t = h; t && n < 64; t = t->getnext() == h ? nullptr : t->getnext()) ++n;
    return n;
}

TEST(ForkRun, CheckedAtEveryRedrawAndTheDeadlockNamedOnlyWhenItHappens) {
    ASSERT_TRUE(pc_trace_start(1 << 14));
    Model model;
    LiveWatch watch;
    Report report;
    model.listen(&watch);
    model.listen(&report);
    char prog[] = "tovra", word[] = "-t";
    char *argv[] = {prog, word, nullptr};
    read_option(2, argv);
    redraw_observer = on_redraw;
    seed_random_with(2027);
    pc_timer_manual(true);
    kernel_run(1);
    start_philosophers();
    bool stuck = false;
    long ticks = 0;
    while (changes < CHANGES && !HasFailure()) {
        cpu_irq(0);
        ++ticks;
        feed(model);
        cpu_cli();
        stuck = blocked_tasks() == PHILOSOPHERS;
        cpu_sti();
        if (stuck) break;
        ASSERT_FALSE(model.deadlock().found) << "tick " << ticks;
        if (ticks % 16 == 0) {
            PanelText p;
            live_render(model, watch, LiveClock{}, p);
            ASSERT_FALSE(panel_says_deadlock(p)) << "tick " << ticks;
        }
    }
    feed(model);
    PanelText p;
    live_render(model, watch, LiveClock{}, p);
    kernel_run(0);
    model.finish();
    EXPECT_EQ(faults, 0) << first_fault;
    EXPECT_EQ(model.lost, 0u);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    report.write(f, model, "tovra", "ESC");
    std::string page(size_t(ftell(f)), '\0');
    rewind(f);
    ASSERT_EQ(fread(&page[0], 1, page.size(), f), page.size());
    fclose(f);
    bool section = page.find("<p id=\"interbloqueo\"") != std::string::npos;
#if TOVRA_FORKS == 2
    EXPECT_FALSE(stuck) << "after " << changes << " changes";
    EXPECT_GE(changes, CHANGES);
    EXPECT_FALSE(model.deadlock().found);
    EXPECT_FALSE(panel_says_deadlock(p));
    EXPECT_FALSE(section);
    printf("%ld state changes in %ld ticks, %ld redraws, no deadlock\n", changes, ticks, redraws);
#else
    ASSERT_TRUE(stuck) << "no deadlock in " << changes << " changes";
    const Deadlock &d = model.deadlock();
    ASSERT_TRUE(d.found);
    EXPECT_TRUE(d.cycle);
    EXPECT_EQ(deadlock_cycle(model, d), "1 \u2192 2 \u2192 3 \u2192 4 \u2192 5 \u2192 1");
    for (int i = 0; i < PHILOSOPHERS; i++) {
        EXPECT_EQ(state[i], HUNGRY);
        EXPECT_EQ(holding[i], FORK_LEFT);
        EXPECT_EQ(forksem[i], 0);
        EXPECT_EQ(model.fork_holder(i), (i + 1) % PHILOSOPHERS);
    }
    EXPECT_TRUE(panel_says_deadlock(p));
    EXPECT_TRUE(section);
    printf("deadlock at %u ms after %ld state changes\n", d.at.ms, changes);
#endif
}

} // namespace
