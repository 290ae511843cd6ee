#include "daemon/snmp/snmp_agent.h"

// The library's headers, in the order they need.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <sys/eventfd.h>
#include <sys/select.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/linux/linux_log.h"

namespace l2g::snmp {

namespace {

constexpr const char* kAppName = "l2g-lldpd";
LldpMib* g_mib = nullptr;   // the library is process-wide; so is its one MIB

uint64_t now_ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Oid to_oid(const ::oid* o, size_t n) { return Oid(o, o + n); }
std::vector<::oid> from_oid(const Oid& o) { return std::vector<::oid>(o.begin(), o.end()); }

Value value_of(const netsnmp_variable_list* vb)
{
    Value v;
    v.type = static_cast<Asn>(vb->type);
    switch (vb->type) {
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        if (vb->val.integer != nullptr && vb->val_len >= sizeof(long))
            v.num = vb->type == ASN_INTEGER ? int64_t(*vb->val.integer) : int64_t(uint32_t(*vb->val.integer));
        break;
    case ASN_OCTET_STR:
        if (vb->val.string != nullptr)
            v.octets.assign(reinterpret_cast<const char*>(vb->val.string), vb->val_len);
        break;
    default: break;
    }
    return v;
}

void set_value(netsnmp_variable_list* vb, const Value& v)
{
    switch (v.type) {
    case Asn::kInteger: {
        long n = long(v.num);
        snmp_set_var_typed_value(vb, ASN_INTEGER, &n, sizeof n);
        break;
    }
    case Asn::kCounter:
    case Asn::kGauge:
    case Asn::kTimeTicks: {
        u_long n = u_long(uint32_t(v.num));
        snmp_set_var_typed_value(vb, u_char(v.type), &n, sizeof n);
        break;
    }
    case Asn::kOctets:
        snmp_set_var_typed_value(vb, ASN_OCTET_STR, v.octets.data(), v.octets.size());
        break;
    case Asn::kOid: {
        auto o = from_oid(v.oid);
        snmp_set_var_typed_value(vb, ASN_OBJECT_ID, o.data(), o.size() * sizeof(::oid));
        break;
    }
    default: snmp_set_var_typed_value(vb, ASN_NULL, nullptr, 0); break;
    }
}

// Who asked, for the audit trail: the community or user where the request carries one (AgentX
// requests from the master carry neither; the master's access rules decided already).
std::string client_of(netsnmp_agent_request_info* reqinfo)
{
    const netsnmp_pdu* pdu = reqinfo != nullptr && reqinfo->asp != nullptr ? reqinfo->asp->pdu : nullptr;
    if (pdu != nullptr && pdu->community != nullptr && pdu->community_len > 0)
        return "SNMP community " + std::string(reinterpret_cast<const char*>(pdu->community), pdu->community_len);
    if (pdu != nullptr && pdu->securityName != nullptr && pdu->securityNameLen > 0)
        return "SNMP user " + std::string(pdu->securityName, pdu->securityNameLen);
    std::string context = pdu != nullptr && pdu->contextName != nullptr ? std::string(pdu->contextName, pdu->contextNameLen) : "";
    return context.empty() ? "SNMP (AgentX master)" : "SNMP (AgentX master, context " + context + ")";
}

int handle(netsnmp_mib_handler*, netsnmp_handler_registration*, netsnmp_agent_request_info* reqinfo,
           netsnmp_request_info* requests)
{
    if (g_mib == nullptr)
        return SNMP_ERR_GENERR;
    const uint64_t now = now_ms();
    std::shared_ptr<const Snapshot> snap;
    if (reqinfo->mode == MODE_GET || reqinfo->mode == MODE_GETNEXT)
        snap = g_mib->snapshot(now);
    for (netsnmp_request_info* r = requests; r != nullptr; r = r->next) {
        if (r->processed)
            continue;
        netsnmp_variable_list* vb = r->requestvb;
        const Oid oid = to_oid(vb->name, vb->name_length);
        switch (reqinfo->mode) {
        case MODE_GET:
            if (const Var* v = snap->get(oid))
                set_value(vb, v->value);
            else
                netsnmp_set_request_error(reqinfo, r, SNMP_NOSUCHINSTANCE);
            break;
        case MODE_GETNEXT:
            // Past the end of our values the request is left alone: the library then goes on
            // with whatever lies after this subtree.
            if (const Var* v = snap->next(oid)) {
                auto o = from_oid(v->oid);
                snmp_set_var_objid(vb, o.data(), o.size());
                set_value(vb, v->value);
            }
            break;
        case MODE_SET_RESERVE1:
            if (int e = g_mib->check_set(oid, value_of(vb)); e != 0)
                netsnmp_set_request_error(reqinfo, r, e);
            break;
        case MODE_SET_ACTION:
            if (int e = g_mib->apply_set(oid, value_of(vb), client_of(reqinfo), now); e != 0)
                netsnmp_set_request_error(reqinfo, r, e);
            break;
        default:   // RESERVE2, COMMIT, FREE, UNDO: the write was whole in ACTION
            break;
        }
    }
    return SNMP_ERR_NOERROR;
}

// The library's log lines into the system log. A line repeating the one before (a master that
// is not there, looked for every ping interval) is logged again only once an hour, with its count.
int log_to_syslog(int, int, void* msg, void*)
{
    static std::string last;
    static uint64_t last_ms = 0, repeats = 0;
    const auto* m = static_cast<const snmp_log_message*>(msg);
    if (m == nullptr || m->msg == nullptr)
        return 0;
    std::string s(m->msg);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    if (s.empty())
        return 0;
    const uint64_t now = now_ms();
    if (s == last && now - last_ms < 3600 * 1000) {
        ++repeats;
        return 0;
    }
    if (s == last && repeats > 0)
        log_printf(m->priority, "snmp: %s (%llu times since)", s.c_str(), static_cast<unsigned long long>(repeats));
    else
        log_printf(m->priority, "snmp: %s", s.c_str());
    last = s;
    repeats = 0;
    last_ms = now;
    return 0;
}

void send(const Notification& n)
{
    static const ::oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
    netsnmp_variable_list* list = nullptr;
    auto trap = from_oid(n.trap);
    snmp_varlist_add_variable(&list, kSnmpTrapOid, OID_LENGTH(kSnmpTrapOid), ASN_OBJECT_ID,
                              reinterpret_cast<const u_char*>(trap.data()), trap.size() * sizeof(::oid));
    for (const Var& v : n.vars) {
        auto o = from_oid(v.oid);
        netsnmp_variable_list* vb = snmp_varlist_add_variable(&list, o.data(), o.size(), ASN_NULL, nullptr, 0);
        if (vb != nullptr)
            set_value(vb, v.value);
    }
    send_v2trap(list);
    snmp_free_varbind(list);
}

}  // namespace

Subagent::Subagent(Options opts, Source source) : opts_(std::move(opts)), mib_(std::move(source)) {}

Subagent::~Subagent() { stop(); }

bool Subagent::start(std::string& err)
{
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        err = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

void Subagent::stop()
{
    if (running_.exchange(false)) {
        uint64_t one = 1;
        if (::write(stop_fd_, &one, sizeof one) < 0)
            log_printf(LOG_WARNING, "cannot wake the SNMP thread: %s", std::strerror(errno));
    }
    if (thread_.joinable())
        thread_.join();
    if (stop_fd_ >= 0)
        ::close(stop_fd_);
    stop_fd_ = -1;
}

void Subagent::run()
{
    g_mib = &mib_;
    // Only this process's settings: no configuration or persistent files, no signals for the
    // library's timers, and its log lines into the daemon's system log.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 1);   // subagent
    netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_X_SOCKET, opts_.socket.c_str());
    netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, opts_.ping_interval_s);
    snmp_disable_log();
    snmp_enable_calllog();
    snmp_register_callback(SNMP_CALLBACK_LIBRARY, SNMP_CALLBACK_LOGGING, log_to_syslog, nullptr);

    init_agent(kAppName);
    // Set again: starting the agent library puts its own default (15 s) in place.
    netsnmp_ds_set_int(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_AGENTX_PING_INTERVAL, opts_.ping_interval_s);
    auto root = from_oid(kLldpMib);
    netsnmp_handler_registration* reg =
        netsnmp_create_handler_registration("lldpMIB", handle, root.data(), root.size(), HANDLER_CAN_RWRITE);
    if (reg == nullptr || netsnmp_register_handler(reg) != MIB_REGISTERED_OK)
        log_printf(LOG_ERR, "snmp: cannot register the LLDP subtree");
    init_snmp(kAppName);
    log_printf(LOG_INFO, "AgentX subagent for the LLDP MIBs: master %s, looked for every %d s", opts_.socket.c_str(),
               opts_.ping_interval_s);

    uint64_t last_poll = 0;
    while (running_.load()) {
        int numfds = 0, block = 1;
        fd_set fds;
        FD_ZERO(&fds);
        timeval tv{};
        snmp_select_info(&numfds, &fds, &tv, &block);
        FD_SET(stop_fd_, &fds);
        numfds = std::max(numfds, stop_fd_ + 1);
        // Woken at least once a second to look at the neighbor table for notifications.
        const timeval cap{1, 0};
        if (block || timercmp(&tv, &cap, >))
            tv = cap;
        int n = ::select(numfds, &fds, nullptr, nullptr, &tv);
        if (n < 0 && errno != EINTR) {
            log_printf(LOG_ERR, "snmp: select: %s", std::strerror(errno));
            break;
        }
        if (n > 0) {
            if (FD_ISSET(stop_fd_, &fds))
                break;
            snmp_read(&fds);
        } else if (n == 0) {
            snmp_timeout();
        }
        run_alarms();
        netsnmp_check_outstanding_agent_requests();
        const uint64_t now = now_ms();
        if (now - last_poll >= 1000) {
            last_poll = now;
            for (const Notification& note : mib_.poll(now))
                send(note);
        }
    }
    snmp_shutdown(kAppName);
    shutdown_agent();
    g_mib = nullptr;
}

}  // namespace l2g::snmp

// The module's entry points (snmp_module.h).
extern "C" __attribute__((visibility("default"))) const char* l2g_module_version() { return L2G_VERSION; }

extern "C" __attribute__((visibility("default"))) l2g::snmp::SubagentHandle*
l2g_snmp_module_create(const l2g::snmp::SubagentOptions& opts, l2g::snmp::Source* source)
{
    return new l2g::snmp::Subagent(opts, std::move(*source));
}
