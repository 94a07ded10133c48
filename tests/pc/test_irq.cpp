// The interrupt flag, pending lines and vectors, with the host timer silent.
#include "machine.h"
#include "pc.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<int> calls;    // which handler ran, in order
std::vector<bool> flag_in; // the flag each handler saw

void on_timer() {
    calls.push_back(0);
    flag_in.push_back(cpu_if());
}
void on_key() {
    calls.push_back(1);
    flag_in.push_back(cpu_if());
}

class Irq : public ::testing::Test {
  protected:
    // Replaces both vectors with recording handlers that neither chain to the BIOS nor write to a
    // port, so that calls holds just what was delivered.
    void SetUp() override {
        pc_timer_manual(true);
        calls.clear();
        flag_in.clear();
        old8 = dos_getvect(0x08);
        old9 = dos_getvect(0x09);
        dos_setvect(0x08, on_timer);
        dos_setvect(0x09, on_key);
    }
    // The vectors go back before the flag is set, so that an interrupt still pending after a
    // failed check goes to the saved handlers. The set flag is what the next test starts from.
    void TearDown() override {
        dos_setvect(0x08, old8);
        dos_setvect(0x09, old9);
        cpu_sti();
    }
    isr_t old8 = nullptr, old9 = nullptr;
};

TEST_F(Irq, FlagStartsSetAndFollowsCliSti) {
    EXPECT_TRUE(cpu_if());
    cpu_cli();
    EXPECT_FALSE(cpu_if());
    cpu_sti();
    EXPECT_TRUE(cpu_if());
}

TEST_F(Irq, RaisedWhileClearIsDeliveredOnceAtSti) {
    cpu_cli();
    cpu_irq(0);
    EXPECT_TRUE(calls.empty()) << "delivered with the flag clear";
    cpu_sti();
    EXPECT_EQ(calls, std::vector<int>{0});
    // The delivery has used up the pending mark, so neither a second sti nor a fresh cli and sti
    // may bring the handler back.
    cpu_sti();
    cpu_cli();
    cpu_sti();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(flag_in, std::vector<bool>{false}) << "a handler runs with the flag clear";
    EXPECT_TRUE(cpu_if());
}

// A line is either pending or not; it keeps no count of its raises.
TEST_F(Irq, TwoRaisesOfOneLineCoalesce) {
    cpu_cli();
    cpu_irq(1);
    cpu_irq(1);
    cpu_sti();
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(Irq, TimerLineGoesBeforeKeyboard) {
    cpu_cli();
    // Raised in the opposite order to the one expected, so that order of arrival cannot pass for
    // priority.
    cpu_irq(1);
    cpu_irq(0);
    cpu_sti();
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

TEST_F(Irq, RaisedWithFlagSetIsDeliveredAtOnce) {
    cpu_irq(0);
    EXPECT_EQ(calls, std::vector<int>{0});
    EXPECT_EQ(flag_in, std::vector<bool>{false});
    EXPECT_TRUE(cpu_if());
}

TEST_F(Irq, SetvectReplacesAndGetvectGivesItBack) {
    // It captures nothing, so it converts to a plain function pointer that can be compared with
    // what dos_getvect returns.
    isr_t mine = [] { calls.push_back(7); };
    EXPECT_EQ(dos_getvect(0x08), on_timer);
    dos_setvect(0x08, mine);
    EXPECT_EQ(dos_getvect(0x08), mine);
    cpu_irq(0);
    EXPECT_EQ(calls, std::vector<int>{7});
}

// Uses no fixture, since Irq puts its own handlers at 08h and 09h.
TEST(IrqPowerOn, BiosHandlersAndHarmlessDefaultsAreInstalled) {
    pc_timer_manual(true);
    isr_t t = dos_getvect(0x08), k = dos_getvect(0x09);
    EXPECT_NE(t, nullptr);
    EXPECT_NE(k, nullptr);
    EXPECT_NE(t, k);
    for (int n : {0x00, 0x10, 0x1C, 0x21, 0xFF}) {
        ASSERT_NE(dos_getvect(uint8_t(n)), nullptr) << n;
        cpu_int(dos_getvect(uint8_t(n))); // an unused vector returns at once
    }
}

bool flag_in_handler = true;
// Notes the flag before clearing it, so that the test sees what the handler was entered with.
void cli_inside() {
    flag_in_handler = cpu_if();
    cpu_cli();
}
void sti_inside() { cpu_sti(); }

TEST_F(Irq, CpuIntRunsWithFlagAsIsAndRestoresIt) {
    struct Case {
        bool before;
        isr_t isr;
    } cases[] = {{true, cli_inside}, {false, cli_inside}, {false, sti_inside}};
    for (const Case &c : cases) {
        if (c.before)
            cpu_sti();
        else
            cpu_cli();
        // Set to the opposite of what is expected, so that a handler that never ran cannot pass.
        // sti_inside does not write it, hence the condition below.
        flag_in_handler = !c.before;
        cpu_int(c.isr);
        if (c.isr == cli_inside) {
            EXPECT_EQ(flag_in_handler, c.before);
        }
        EXPECT_EQ(cpu_if(), c.before) << "the handler's IRET puts the pushed flag back";
    }
    cpu_sti();
}

// The IRQ is raised with the flag clear, so it waits while 5 is logged. Leaving cpu_int sets the
// flag again and must itself deliver it: {5, 0}, with no cpu_sti called.
TEST_F(Irq, CpuIntRestoringSetFlagDeliversPending) {
    cpu_int([] {
        cpu_cli();
        cpu_irq(0);
        calls.push_back(5);
    });
    EXPECT_EQ(calls, (std::vector<int>{5, 0}));
}

TEST_F(Irq, HostSignalsFollowTheFlag) {
    for (int line : {0, 1}) {
        calls.clear();
        // Whether the host merges the two signals or the pending line does, one call comes at sti.
        cpu_cli();
        pthread_kill(pthread_self(), pc_irq_signal(line));
        pthread_kill(pthread_self(), pc_irq_signal(line));
        EXPECT_TRUE(calls.empty());
        cpu_sti();
        EXPECT_EQ(calls, std::vector<int>{line});
        pthread_kill(pthread_self(), pc_irq_signal(line));
        EXPECT_EQ(calls, (std::vector<int>{line, line})) << "flag set: delivered at once";
    }
}

TEST_F(Irq, IdleWaitsOnlyWhenNothingWasServicedSinceItsLastReturn) {
    cpu_irq(0);
    cpu_idle(); // one was serviced before: no wait, or this test would hang
    uint32_t before = pc_irq_serviced();
    // The key comes about 50 ms later from another thread. Were it to come before cpu_idle is
    // entered, it would count as serviced since the last return, and the call would not wait.
    std::thread waker([] {
        usleep(50 * 1000);
        pc_key_event('a', 0x1E, true);
    });
    cpu_idle();
    // These checks must not leave the test, since destroying a thread that was not joined ends the
    // process.
    EXPECT_GT(pc_irq_serviced(), before);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    waker.join();
}

} // namespace
