// Engine start and stop on the simulated switch, with the real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "module/l2g_module.h"
#include "proto/lldp/proto_lldp.h"
#include "support/sim_fixture.h"

namespace {

using Svc = SimSwitch::Svc;
using Reg = SimSwitch::Reg;

std::vector<SimSwitch::Registration> regs_of(const SimSwitch& sim, Reg kind)
{
    std::vector<SimSwitch::Registration> out;
    for (const auto& r : sim.registrations())
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

bool has_debug(const SimSwitch& sim, const std::string& func, const std::string& text)
{
    for (const auto& d : sim.debug_lines())
        if (d.func == func && d.text == text && d.level == 5 && d.category == -1)
            return true;
    return false;
}

// Nothing of the agent is left registered or running.
void expect_withdrawn(const SimSwitch& sim)
{
    EXPECT_EQ(sim.nic_handler_count(), 0u);
    EXPECT_TRUE(sim.observers().empty());
    EXPECT_EQ(sim.live_threads(), 0u);
}

class EngineTest : public SimFixture {};

const void* fn_ptr(sys_notifier_cb_t cb) { return reinterpret_cast<const void*>(cb); }

// ---- console lines of the load by boot message level ----
struct ConsoleCase {
    const char* name;
    uint32_t level;
    bool fail;
    const char* console;
};

class EngineLoadConsole : public SimFixtureP<ConsoleCase> {};

TEST_P(EngineLoadConsole, PrintsByBootMessageLevel)
{
    const ConsoleCase& c = GetParam();
    sim_.set_boot_msg_level(c.level);
    if (c.fail)
        sim_.fail(Svc::NicRegister);
    int32_t rc = load();
    if (c.fail)
        EXPECT_EQ(rc, SimSwitch::fault_code(Svc::NicRegister));
    else
        EXPECT_EQ(rc, 0);
    EXPECT_EQ(sim_.console(), c.console);
}

const ConsoleCase kConsoleCases[] = {
    {"level0_ok", 0, false, ""},
    {"level0_failed", 0, true, ""},
    {"level1_ok", 1, false, ""},
    {"level1_failed", 1, true, "Init Switch LLDP Module....FAILED\n"},
    {"level2_ok", 2, false, "Init Switch LLDP Module....OK\n"},
    {"level2_failed", 2, true, "Init Switch LLDP Module....FAILED\n"},
    {"level3_failed", 3, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Levels, EngineLoadConsole, ::testing::ValuesIn(kConsoleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- each platform failure of the start ----
struct StartFault {
    const char* name;
    Svc svc;
    uint32_t at;                 // the failing call of that service
    size_t observers_withdrawn;  // observers registered before the failure, withdrawn after it
    bool nic_withdrawn;
};

class EngineStartFault : public SimFixtureP<StartFault> {};

TEST_P(EngineStartFault, EndsTheStartWithItsCodeAndWithdrawsWhatWasRegistered)
{
    const StartFault& c = GetParam();
    sim_.set_boot_msg_level(2);
    sim_.fail_at(c.svc, c.at, 0x1234 + int32_t(c.at));
    EXPECT_EQ(load(), 0x1234 + int32_t(c.at));
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....FAILED\n");
    expect_withdrawn(sim_);
    EXPECT_EQ(sim_.ski_handler(), nullptr) << "the multiplexer is registered only after a start";
    EXPECT_TRUE(sim_.threads().empty());

    auto regs = regs_of(sim_, Reg::ObserverRegister);
    auto unregs = regs_of(sim_, Reg::ObserverUnregister);
    ASSERT_EQ(unregs.size(), c.observers_withdrawn);
    for (size_t i = 0; i < unregs.size(); ++i) {
        EXPECT_EQ(unregs[i].fn, regs[i].fn) << "withdrawn in registration order";
        EXPECT_EQ(unregs[i].type, regs[i].type);
    }
    EXPECT_EQ(regs_of(sim_, Reg::NicUnregister).size(), c.nic_withdrawn ? 1u : 0u);
}

const StartFault kStartFaults[] = {
    {"nic_register", Svc::NicRegister, 1, 0, false},
    {"observer1_link", Svc::ObserverRegister, 1, 0, true},
    {"observer2_trunk", Svc::ObserverRegister, 2, 1, true},
    {"observer3_change", Svc::ObserverRegister, 3, 2, true},
    {"observer4_pvid", Svc::ObserverRegister, 4, 3, true},
    {"observer5_sys", Svc::ObserverRegister, 5, 4, true},
    {"observer6_voice", Svc::ObserverRegister, 6, 5, true},
    {"mirror_group0", Svc::Mirror, 1, 6, true},
    {"mirror_group3", Svc::Mirror, 4, 6, true},
    {"observer7_mirror", Svc::ObserverRegister, 7, 6, true},
    {"sys_mac", Svc::SysMac, 1, 7, true},
};
INSTANTIATE_TEST_SUITE_P(Steps, EngineStartFault, ::testing::ValuesIn(kStartFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, FailingFirstThreadCreationReturnsMinusOne)
{
    sim_.set_boot_msg_level(1);
    sim_.fail_at(Svc::ThreadCreate, 1);
    EXPECT_EQ(load(), -1);
    EXPECT_TRUE(has_debug(sim_, "lldp_init", "TX thread create failed\n"));
    EXPECT_FALSE(has_debug(sim_, "lldp_init", "Timer thread create failed\n"));
    EXPECT_EQ(sim_.calls(Svc::ThreadCreate), 1u) << "the timer thread is not attempted";
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....FAILED\n");
    EXPECT_EQ(sim_.ski_handler(), nullptr);
    expect_withdrawn(sim_);
}

TEST_F(EngineTest, FailingSecondThreadCreationStopsTheFirstAndSkipsTheMultiplexer)
{
    sim_.set_boot_msg_level(2);
    sim_.fail_at(Svc::ThreadCreate, 2);
    EXPECT_EQ(load_with_clock(), -1);
    EXPECT_TRUE(has_debug(sim_, "lldp_init", "Timer thread create failed\n"));
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....FAILED\n");
    EXPECT_EQ(sim_.ski_handler(), nullptr);
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1) << "the created thread acknowledged its stop";
    auto threads = sim_.threads();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_TRUE(threads[0].exit_called);
    expect_withdrawn(sim_);
}

TEST_F(EngineTest, FailingMultiplexerRegistrationStopsTheEngine)
{
    sim_.set_boot_msg_level(2);
    sim_.fail(Svc::SkiRegister, 55);
    EXPECT_EQ(load_with_clock(), 55);
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....FAILED\n");
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1);
    EXPECT_EQ(lldp_timer_thread_stop.load(), -1);
    expect_withdrawn(sim_);
}

// ---- a successful start ----
TEST_F(EngineTest, StartRegistersHandlerObserversThreadsAndMultiplexerInOrder)
{
    uint64_t mirror_reads = sim_.calls(Svc::Mirror);
    ASSERT_EQ(load(), 0);

    const rsd_nic_handler_t* h = sim_.nic_handler();
    ASSERT_EQ(h, &lldp_nic_handler);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(h);
    const uint8_t dmac[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
    EXPECT_EQ(raw[0], 15);
    EXPECT_EQ(std::memcmp(raw + 2, dmac, 6), 0);
    for (int i = 8; i < 14; ++i)
        EXPECT_EQ(raw[i], 0xFF);
    EXPECT_EQ(h->action, 1u);
    EXPECT_EQ(h->rx_cbf, &lldp_pkt_rx);
    EXPECT_STREQ(h->name, "LLDP RX Thread");
    EXPECT_EQ(raw[60], 1);
    for (size_t i : {1, 14, 20, 35, 56, 59, 61, 63})
        EXPECT_EQ(raw[i], 0) << "octet " << i;

    struct Row {
        uint32_t type, mask;
        sys_notifier_cb_t cb;
    };
    const Row expected[] = {
        {3, 5, lldp_linkevent_handler},   {6, 12, lldp_trunkevent_handler},
        {0, 4, lldp_changeevent_handler}, {7, 32, lldp_pvidevent_handler},
        {5, 15, lldp_sysevent_handler},   {7, 1536, lldp_voicevlanevent_handler},
        {1, 1, lldp_mirrorevent_handler},
    };
    auto obs = sim_.observers();
    ASSERT_EQ(obs.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(obs[i].type, expected[i].type) << i;
        EXPECT_EQ(obs[i].mask, expected[i].mask) << i;
        EXPECT_EQ(obs[i].cb, expected[i].cb) << i;
        EXPECT_EQ(obs[i].prio, 1u) << i;
    }

    auto threads = sim_.threads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].name, "TX Thread");
    EXPECT_EQ(threads[0].stack, 32768u);
    EXPECT_EQ(threads[0].prio, 100u);
    EXPECT_EQ(threads[0].arg, nullptr);
    EXPECT_EQ(threads[1].name, "Timer Thread");
    EXPECT_EQ(threads[1].stack, 32768u);
    EXPECT_EQ(threads[1].prio, 35u);
    EXPECT_EQ(threads[0].last_usec, 1000000u);
    EXPECT_EQ(threads[1].last_usec, 1000000u);
    EXPECT_TRUE(has_debug(sim_, "lldp_pkt_tx_thread", "Tx pkt process thread start running!\n"));
    EXPECT_TRUE(has_debug(sim_, "lldp_timer_thread", "Timer process thread start running!\n"));

    // The order of the whole start: handler, six observers, mirror observer, threads, multiplexer.
    std::vector<Reg> kinds;
    for (const auto& r : sim_.registrations())
        kinds.push_back(r.kind);
    std::vector<Reg> want = {Reg::NicRegister};
    want.insert(want.end(), 7, Reg::ObserverRegister);
    want.insert(want.end(), {Reg::ThreadCreate, Reg::ThreadCreate, Reg::SkiRegister});
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(sim_.calls(Svc::Mirror) - mirror_reads, 4u);
    EXPECT_EQ(regs_of(sim_, Reg::SkiRegister).at(0).type, 20u);
    EXPECT_NE(sim_.ski_handler(20), nullptr);
}

TEST_F(EngineTest, StartWritesTheDefaults)
{
    // Leftovers of an earlier run must be replaced where the start writes.
    for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p) {
        lldp_port_entry[p].tx_enable = lldp_port_entry[p].rx_enable = 1;
        lldp_port_entry[p].tx_timer = 9;
        lldp_port_entry[p].reinit_timer = 9;
        lldp_port_entry[p].tx_delay_timer = 9;
        lldp_port_entry[p].fast_start_count = 9;
    }
    lldp_ttl = 7;
    sim_.set_mirror_dest(2, 5);
    sim_.set_sys_mac({0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    ASSERT_EQ(load(), 0);

    EXPECT_EQ(lldp_enable, 0u);
    EXPECT_EQ(lldp_ttl, 120u);
    EXPECT_EQ(lldp_tx_interval, 30u);
    EXPECT_EQ(lldp_holdtime, 4);
    EXPECT_EQ(lldp_tx_delay, 2);
    EXPECT_EQ(lldp_reinit_delay, 2);
    EXPECT_EQ(lldp_med_fast_repeat_count, 0);
    for (uint32_t p = 0; p < 28; ++p) {
        const lldp_port_entry_t& e = lldp_port_entry[p];
        EXPECT_EQ(e.tx_enable, 0u) << p;
        EXPECT_EQ(e.rx_enable, 0u) << p;
        EXPECT_EQ(e.tx_timer, 0u) << p;
        EXPECT_EQ(e.reinit_timer, 0) << p;
        EXPECT_EQ(e.tx_delay_timer, 0) << p;
        EXPECT_EQ(e.fast_start_count, 0) << p;
    }
    EXPECT_EQ(lldp_port_entry[28].tx_timer, 9u) << "slots beyond N are not ports of this switch";
    EXPECT_EQ(lldp_mirror_dest[2], 5u);
    EXPECT_EQ(lldp_mirror_dest[0], SimSwitch::kNoMirrorPort);
    const uint8_t mac[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
    EXPECT_EQ(std::memcmp(lldp_sys_mac, mac, 6), 0);
}

TEST_F(EngineTest, PortRangesOfA28PortSwitch)
{
    uint32_t n = lldp_port_num();
    ASSERT_EQ(n, 28u);
    EXPECT_EQ(lldp_nontrunk_num(n), 20u);
    for (uint32_t p = 0; p < n; ++p)
        EXPECT_EQ(lldp_port_is_trunk(p, n), p >= 20) << p;
    sim_.set_port_num(72);
    EXPECT_EQ(lldp_nontrunk_num(lldp_port_num()), 64u) << "N is read afresh";
}

TEST_F(EngineTest, FirstPassesSendNothingWhileTheAgentIsDisabled)
{
    ASSERT_EQ(load(), 0);
    EXPECT_TRUE(sim_.sent().empty());
    ASSERT_TRUE(sim_.advance_seconds(5));
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(sim_.threads()[0].sleeps, 6u) << "one pass, then a sleep, each second";
}

// ---- the stop ----
TEST_F(EngineTest, UnloadWaitsForBothThreadsAndWithdrawsInOrder)
{
    ASSERT_EQ(load(), 0);
    ASSERT_TRUE(sim_.advance_seconds(2));
    sim_.clear_records();
    unload();
    EXPECT_EQ(sim_.console(), "Exit Switch LLDP Module....OK\n");
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1);
    EXPECT_EQ(lldp_timer_thread_stop.load(), -1);
    for (const auto& t : sim_.threads())
        EXPECT_TRUE(t.exit_called) << t.name;
    expect_withdrawn(sim_);

    auto regs = sim_.registrations();
    ASSERT_EQ(regs.size(), 10u);
    EXPECT_EQ(regs[0].kind, Reg::ThreadExit);
    EXPECT_EQ(regs[0].name, "TX Thread") << "the transmit thread stops first";
    EXPECT_EQ(regs[1].kind, Reg::ThreadExit);
    EXPECT_EQ(regs[1].name, "Timer Thread");
    EXPECT_EQ(regs[2].kind, Reg::NicUnregister);
    const std::pair<uint32_t, sys_notifier_cb_t> order[] = {
        {3, lldp_linkevent_handler}, {6, lldp_trunkevent_handler},   {0, lldp_changeevent_handler},
        {7, lldp_pvidevent_handler}, {5, lldp_sysevent_handler},     {7, lldp_voicevlanevent_handler},
        {1, lldp_mirrorevent_handler},
    };
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(regs[3 + i].kind, Reg::ObserverUnregister);
        EXPECT_EQ(regs[3 + i].type, order[i].first) << i;
        EXPECT_EQ(regs[3 + i].fn, fn_ptr(order[i].second)) << i;
    }
}

struct StopFault {
    const char* name;
    Svc svc;
    uint32_t at;
    size_t observers_withdrawn;
};
class EngineStopFault : public SimFixtureP<StopFault> {};

TEST_P(EngineStopFault, FirstFailingWithdrawalEndsTheStop)
{
    const StopFault& c = GetParam();
    ASSERT_EQ(load(), 0);
    sim_.clear_records();
    sim_.fail_at(c.svc, c.at, 0x4321);
    uint32_t rc = sim_.run_with_clock([] { return lldp_exit(); });
    loaded_ = false;
    EXPECT_EQ(rc, 0x4321u);
    size_t ok = 0;
    for (const auto& r : sim_.registrations())
        if (r.kind == Reg::ObserverUnregister && r.result == 0)
            ++ok;
    EXPECT_EQ(ok, c.observers_withdrawn);
    EXPECT_EQ(sim_.observers().size(), 7u - c.observers_withdrawn);
    EXPECT_EQ(sim_.live_threads(), 0u);
}

const StopFault kStopFaults[] = {
    {"nic_unregister", Svc::NicUnregister, 1, 0},
    {"observer1", Svc::ObserverUnregister, 1, 0},
    {"observer4", Svc::ObserverUnregister, 4, 3},
    {"observer7", Svc::ObserverUnregister, 7, 6},
};
INSTANTIATE_TEST_SUITE_P(Withdrawals, EngineStopFault, ::testing::ValuesIn(kStopFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, UnloadReportsAFailedWithdrawal)
{
    ASSERT_EQ(load(), 0);
    sim_.clear_records();
    sim_.fail(Svc::NicUnregister);
    unload();
    EXPECT_EQ(sim_.console(), "Exit Switch LLDP Module....FAIL\n");
}

TEST_F(EngineTest, ReloadAfterUnloadStartsFreshThreads)
{
    ASSERT_EQ(load(), 0);
    unload();
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(lldp_tx_thread_stop.load(), 0);
    EXPECT_EQ(lldp_timer_thread_stop.load(), 0);
    EXPECT_EQ(sim_.live_threads(), 2u);
    ASSERT_TRUE(sim_.advance_seconds(1));
    unload();
    EXPECT_EQ(sim_.live_threads(), 0u);
}

TEST_F(EngineTest, StopWithoutRunningThreadsDoesNotHang)
{
    // A second stop finds no thread to wait for; its withdrawals fail on the platform.
    ASSERT_EQ(load(), 0);
    unload();
    EXPECT_EQ(lldp_exit(), uint32_t(SimSwitch::kErrNotFound));
}

TEST_F(EngineTest, StopRequestIsSeenAtTheCheckPoints)
{
    ASSERT_EQ(load(), 0);
    // Both threads sleep; a stop request alone changes nothing until the clock runs.
    lldp_tx_thread_stop.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lldp_tx_thread_stop.load(), 1);
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1) << "seen after one sleep and one pass";
    EXPECT_EQ(sim_.live_threads(), 1u);
    lldp_timer_thread_stop.store(1);
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_EQ(lldp_timer_thread_stop.load(), -1) << "the timer thread ticks after its sleep, then checks";
    EXPECT_EQ(sim_.live_threads(), 0u);
    loaded_ = false;
    EXPECT_EQ(lldp_exit(), 0u) << "threads already gone: the stop only withdraws";
}

TEST_F(EngineTest, StopWaitsWithoutHoldingTheStateLock)
{
    ASSERT_EQ(load(), 0);
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        lldp_exit();
        done = true;
    });
    while (lldp_tx_thread_stop.load() != 1)
        std::this_thread::yield();
    // The stop is now waiting for the transmit thread, which sleeps on the virtual clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    {
        std::unique_lock<std::recursive_mutex> lk(lldp_state_mutex(), std::try_to_lock);
        EXPECT_TRUE(lk.owns_lock()) << "the waiting stop must leave the state to the threads";
    }
    while (!done.load())
        ASSERT_TRUE(sim_.advance_seconds(1));
    stopper.join();
    ASSERT_TRUE(sim_.wait_threads_asleep());
    loaded_ = false;
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1);
    EXPECT_EQ(lldp_timer_thread_stop.load(), -1);
    expect_withdrawn(sim_);
}

// The agent is entered from its threads, the receive context and the notifier at once; under
// ThreadSanitizer this proves the framework around the passes free of races.
TEST_F(EngineTest, ThreadsReceiveAndEventsRunConcurrently)
{
    ASSERT_EQ(load(), 0);
    std::atomic<bool> stop{false};
    std::thread rx([&] {
        std::vector<uint8_t> frame = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0, 0, 0, 0, 1, 0x88, 0xCC,
                                      0x02, 0x07, 0x04, 0x02, 0, 0, 0, 0, 1};
        frame.resize(64);
        while (!stop)
            sim_.inject(3, frame);
    });
    std::thread events([&] {
        uint32_t data[2] = {4, 1};
        while (!stop) {
            sys_notifier_event_dispatcher(3, 1, data);
            sys_notifier_event_dispatcher(5, 1, data);
        }
    });
    ASSERT_TRUE(sim_.advance_seconds(20));
    stop = true;
    rx.join();
    events.join();
}

}  // namespace
