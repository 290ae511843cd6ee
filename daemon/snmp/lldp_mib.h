// The LLDP MIBs (the basic MIB, its IEEE 802.1, IEEE 802.3 and LLDP-MED extensions) served from
// the agent's management records: an OID-ordered list of values built from one snapshot of the
// agent, lookups for GET and GETNEXT, checks and writes for SET, and the notifications a change
// of the neighbor table asks for.
//
// Nothing here knows the SNMP library: the subagent (snmp_agent.h) hands OIDs and values in and
// takes them out, so the whole mapping runs in tests on the simulated switch. Every value comes
// through the multiplexer's read commands and every write through its write commands, both on
// the caller's thread; no agent state is touched directly.
//
//   LldpMib mib(source);
//   auto snap = mib.snapshot(now_ms);          // reused within kCacheMs while nothing changed
//   const Var* v = snap->get(oid);             // nullptr: no such instance
//   const Var* n = snap->next(oid);            // nullptr: past the end of the LLDP subtree
//   int err = mib.check_set(oid, value);       // 0 or an SNMP error status, nothing changed
//   err = mib.apply_set(oid, value, "SNMP community private");
//   for (auto& n : mib.poll(now_ms)) send(n);  // once a second
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_view.h"
#include "proto/lldp/lldp_view_med.h"
#include "proto/lldp/lldp_view_mgmt.h"
#include "ski/ski_lldp.h"

namespace l2g::snmp {

using Oid = std::vector<uint32_t>;

// The value types the tables use (their BER tags).
enum class Asn : uint8_t {
    kInteger = 0x02,
    kOctets = 0x04,
    kNull = 0x05,
    kOid = 0x06,
    kCounter = 0x41,
    kGauge = 0x42,
    kTimeTicks = 0x43,
};

// SNMP error statuses (the protocol's numbers).
enum ErrStatus : int {
    kNoError = 0,
    kGenErr = 5,
    kNoAccess = 6,
    kWrongType = 7,
    kWrongLength = 8,
    kWrongValue = 10,
    kNoCreation = 11,
    kCommitFailed = 14,
    kNotWritable = 17,
};

struct Value {
    Asn type = Asn::kNull;
    int64_t num = 0;          // integers, counters, gauges, time ticks
    std::string octets;       // octet strings
    Oid oid;                  // object identifiers

    static Value integer(int64_t v) { return {Asn::kInteger, v, {}, {}}; }
    static Value gauge(uint32_t v) { return {Asn::kGauge, v, {}, {}}; }
    static Value counter(uint32_t v) { return {Asn::kCounter, v, {}, {}}; }
    static Value ticks(uint32_t v) { return {Asn::kTimeTicks, v, {}, {}}; }
    static Value string(std::string s) { return {Asn::kOctets, 0, std::move(s), {}}; }
    static Value object(Oid o) { return {Asn::kOid, 0, {}, std::move(o)}; }
    bool operator==(const Value&) const = default;
};

struct Var {
    Oid oid;
    Value value;
};

// The subtree roots served, and the notifications sent.
extern const Oid kLldpMib;            // 1.0.8802.1.1.2
extern const Oid kRemTablesChange;    // lldpRemTablesChange
extern const Oid kMedTopologyChange;  // lldpXMedTopologyChangeDetected

// How the MIB reaches the agent and the daemon.
struct Source {
    // One multiplexer command in this process, the same path as a socket client's. Read
    // commands write their results into the block.
    std::function<int32_t(uint32_t code, ski_lldp_param_t& block)> command;
    // A write command on behalf of `client`: runs it and writes it to the audit trail (and the
    // record of applied writes) as a socket write would be. Defaults to `command`.
    std::function<int32_t(uint32_t code, ski_lldp_param_t& block, const std::string& client)> write;
    // The write commands applied so far (code, block), oldest first: the transmit interval, hold
    // multiplier, reinit delay and inventory strings have no read command.
    std::function<std::vector<std::pair<uint32_t, ski_lldp_param_t>>()> applied;
    // LldpPortNumber of a logical port; 0 for a port that is not served (a trunk slot without a
    // bond). Default: port + 1.
    std::function<uint32_t(uint32_t port)> port_number;
    // The agent's stored management addresses of a port's neighbor (lldp_portRemoteMgmtAddr_get,
    // the in-process read the multiplexer has no command for). Default: that read.
    std::function<uint32_t(uint32_t port, lldp_mgmt_addr_view_t* out, uint32_t max, uint32_t* count)> mgmt_addrs;
    // An audit line for a write refused before it reached the agent, or one that changes only
    // the subagent's own settings.
    std::function<void(const std::string& line)> audit;
};

class Snapshot {
public:
    const Var* get(const Oid& oid) const;
    // The first value after oid (any oid: before, inside or after the subtree).
    const Var* next(const Oid& oid) const;
    const std::vector<Var>& vars() const { return vars_; }
    uint64_t taken_ms() const { return taken_ms_; }

private:
    friend class LldpMib;
    std::vector<Var> vars_;   // sorted by OID
    uint64_t taken_ms_ = 0;
    uint32_t change_time = 0;
    uint64_t key_ = 0;
};

// What the MIB keeps of one port between snapshots.
struct PortRecords {
    uint32_t port = 0;
    uint32_t number = 0;              // LldpPortNumber
    uint8_t mode = 0;                 // LLDP_PORT_MODE_*
    lldp_port_entry_t entry{};
    display_entry_t local{};
    display_med_entry_t local_med{};
    bool has_remote = false;
    display_entry_t remote{};
    display_med_entry_t remote_med{};
    std::vector<lldp_mgmt_addr_view_t> remote_mgmt;   // every stored address, one row each
    uint32_t time_mark = 0;
};

struct Notification {
    Oid trap;
    std::vector<Var> vars;
};

class LldpMib {
public:
    explicit LldpMib(Source source);

    // A snapshot no older than kCacheMs, taken afresh when the neighbor table changed since.
    std::shared_ptr<const Snapshot> snapshot(uint64_t now_ms);
    // 0 when a SET of value at oid would be taken; otherwise the error status. Changes nothing.
    int check_set(const Oid& oid, const Value& value);
    // Checks and applies one SET through the write commands; 0 or the error status.
    int apply_set(const Oid& oid, const Value& value, const std::string& client, uint64_t now_ms = 0);
    // Looks at the neighbor table; returns the notifications due now (lldpRemTablesChange at most
    // once per lldpNotificationInterval, only for ports whose notifications are enabled; the
    // LLDP-MED topology change when an endpoint appears on a port whose LLDP-MED notifications
    // are enabled).
    std::vector<Notification> poll(uint64_t now_ms);

    static constexpr uint64_t kCacheMs = 1000;

    // The subagent's own settings (not the agent's).
    uint32_t notification_interval() const { return notification_interval_; }

private:
    std::shared_ptr<Snapshot> build(uint64_t now_ms);
    bool read_change_time(uint32_t& t);
    uint64_t table_key();
    int set_one(const Oid& oid, const Value& value, const std::string* client, uint64_t now_ms);

    Source src_;
    std::shared_ptr<Snapshot> cache_;
    std::vector<PortRecords> ports_;
    // Per LldpPortNumber: the neighbor's content digest and time mark; notification settings.
    std::map<uint32_t, std::pair<uint64_t, uint32_t>> marks_;
    std::map<uint32_t, bool> notify_;        // lldpPortConfigNotificationEnable (default false)
    std::map<uint32_t, bool> med_notify_;    // lldpXMedPortConfigNotifEnable (default false)
    uint32_t notification_interval_ = 5;     // seconds
    // Notification state.
    bool polled_ = false;
    uint64_t polled_key_ = 0;
    std::map<uint32_t, bool> was_med_;
    bool change_pending_ = false;
    uint64_t last_sent_ms_ = 0;
    bool sent_any_ = false;
};

// Helpers exposed for the tests.
int oid_compare(const Oid& a, const Oid& b);
std::string oid_text(const Oid& o);
// "1.3.6" -> {1, 3, 6}; empty on a malformed text.
Oid oid_parse(const std::string& text);
// A capability map (bit 0x0001 first) as the MIB's BITS octets.
std::string bits_octets(uint32_t map, unsigned nbits);

}  // namespace l2g::snmp
