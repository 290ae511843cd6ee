#include "daemon/mismatch.h"

#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

#include "daemon/metrics/wire_text.h"
#include "platform/linux/linux_log.h"

namespace l2g {

using metrics::field_text;
using metrics::valid_utf8;

const char* mismatch_kind_label(MismatchKind k) { return mgmt::mismatch_kind_label(static_cast<uint16_t>(k)); }

const char* mismatch_kind_text(MismatchKind k) { return mgmt::mismatch_kind_text(static_cast<uint16_t>(k)); }

Duplex mau_duplex(uint32_t mau_type)
{
    // ifMauType numbering: the types named for one duplex mode, and the 10 Gb/s types, which
    // exist in full duplex only. The older types (AUI, coax, FOIRL, 10BASE-T and -FL without a
    // mode, 100BASE-T4) are left open.
    switch (mau_type) {
    case 10: case 12: case 15: case 17: case 19: case 21: case 23: case 25: case 27: case 29:
        return Duplex::kHalf;
    case 11: case 13: case 16: case 18: case 20: case 22: case 24: case 26: case 28: case 30:
        return Duplex::kFull;
    default:
        return mau_type >= 31 && mau_type <= 40 ? Duplex::kFull : Duplex::kUnknown;
    }
}

std::optional<uint32_t> mau_type_of_text(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return std::nullopt;
    for (uint32_t t = 1; t < 64; ++t) {
        const char* s = lldp_mauType_str(t);
        if (s[0] == '\0')
            break;
        if (std::strcmp(s, text) == 0)
            return t;
    }
    return std::nullopt;
}

std::map<uint32_t, std::string> parse_vlan_names(const char* text, size_t size)
{
    // Pieces "VID(NAME)" joined by commas. A name may hold ")," itself: a piece ends at the first
    // ")" that the end of the text, "...", or ",VID(" follows.
    std::map<uint32_t, std::string> out;
    std::string_view s = field_text(text, size);
    if (s.size() >= 3 && s.substr(s.size() - 3) == "...")
        s.remove_suffix(3);
    auto next_piece_at = [&](size_t i) {
        size_t j = i;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j;
        return j > i && j < s.size() && s[j] == '(';
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t j = i;
        uint32_t vid = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && vid < 100000)
            vid = vid * 10 + uint32_t(s[j++] - '0');
        if (j == i || j >= s.size() || s[j] != '(')
            break;
        const size_t name_at = j + 1;
        size_t close = std::string_view::npos;
        for (size_t k = name_at; k < s.size(); ++k) {
            if (s[k] != ')')
                continue;
            if (k + 1 == s.size() || (s[k + 1] == ',' && next_piece_at(k + 2))) {
                close = k;
                break;
            }
        }
        if (close == std::string_view::npos)
            break;
        out.emplace(vid, std::string(s.substr(name_at, close - name_at)));
        i = close + 2;
    }
    return out;
}

bool neighbor_present(const display_entry_t& d) { return d.chassis_subtype != 0 || d.chassis_id_str[0] != '\0'; }

namespace {

bool in_aggregation(const display_entry_t& d)
{
    return std::strcmp(d.link_agg_status_str, "Currently in aggregation") == 0;
}

// The VLAN of the first defined voice policy (application type 1) of an LLDP-MED view.
std::optional<uint32_t> voice_vlan(const display_med_entry_t& m)
{
    for (const display_med_policy_t& p : m.policy)
        if (p.valid != 0 && p.app_type == 1 && std::strcmp(p.policy_str, "Unknown Policy") != 0)
            return p.vlan_id;
    return std::nullopt;
}

// LLDP-MED endpoint classes I to III; a neighbor that sends no capabilities counts as one
// when it sends a voice policy.
bool voice_endpoint(const display_med_entry_t& m)
{
    if (m.capa_valid != 1)
        return true;
    return m.device_type >= 1 && m.device_type <= 3;
}

std::string text_of(const char* field, size_t size) { return valid_utf8(field_text(field, size)); }

}  // namespace

std::vector<Mismatch> find_mismatches(const display_entry_t& local, const display_med_entry_t* local_med,
                                      const display_entry_t& nb, const display_med_entry_t* nb_med)
{
    std::vector<Mismatch> out;
    if (!neighbor_present(nb))
        return out;
    auto add = [&](MismatchKind k, std::string l, std::string n, uint32_t vid = 0) {
        out.push_back(Mismatch{k, vid, std::move(l), std::move(n)});
    };

    // A port VLAN ID of 0 says the neighbor's port does not take part in port-based VLANs.
    if (local.pvid_valid != 0 && nb.pvid_valid != 0 && nb.pvid != 0 && local.pvid != nb.pvid)
        add(MismatchKind::kNativeVlan, std::to_string(local.pvid), std::to_string(nb.pvid));

    if (local.max_frame_valid != 0 && nb.max_frame_valid != 0 && local.max_frame_size != nb.max_frame_size)
        add(MismatchKind::kMaxFrameSize, std::to_string(local.max_frame_size), std::to_string(nb.max_frame_size));

    if (local.mac_phy_valid != 0 && nb.mac_phy_valid != 0) {
        auto lt = mau_type_of_text(local.mau_type_str);
        auto nt = mau_type_of_text(nb.mau_type_str);
        if (lt && nt) {
            Duplex ld = mau_duplex(*lt), nd = mau_duplex(*nt);
            if (ld != Duplex::kUnknown && nd != Duplex::kUnknown && ld != nd)
                add(MismatchKind::kDuplex, text_of(local.mau_type_str, sizeof local.mau_type_str),
                    text_of(nb.mau_type_str, sizeof nb.mau_type_str));
        }
    }

    if (local_med != nullptr && nb_med != nullptr && voice_endpoint(*nb_med)) {
        auto lv = voice_vlan(*local_med);
        auto nv = voice_vlan(*nb_med);
        if (lv && nv && *lv != *nv)
            add(MismatchKind::kVoiceVlan, std::to_string(*lv), std::to_string(*nv));
    }

    if (local.link_agg_valid != 0 && nb.link_agg_valid != 0 && in_aggregation(local) != in_aggregation(nb))
        add(MismatchKind::kLinkAggregation, text_of(local.link_agg_status_str, sizeof local.link_agg_status_str),
            text_of(nb.link_agg_status_str, sizeof nb.link_agg_status_str));

    const auto ln = parse_vlan_names(local.vlan_names, sizeof local.vlan_names);
    const auto nn = parse_vlan_names(nb.vlan_names, sizeof nb.vlan_names);
    for (const auto& [vid, name] : nn) {
        auto it = ln.find(vid);
        if (it != ln.end() && it->second != name)
            add(MismatchKind::kVlanName, valid_utf8(it->second), valid_utf8(name), vid);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The monitor
// ---------------------------------------------------------------------------------------------

MismatchMonitor::MismatchMonitor(Call call, std::vector<Port> ports, Log log)
    : call_(std::move(call)), ports_(std::move(ports)), log_(std::move(log))
{
    if (!log_)
        log_ = [](int priority, const std::string& line) { log_printf(priority, "%s", line.c_str()); };
}

MismatchMonitor::~MismatchMonitor() { stop(); }

std::optional<std::pair<uint32_t, uint32_t>> MismatchMonitor::table_mark()
{
    ski_lldp_param_t b{};
    uint32_t change = 0, inserts = 0;
    if (call_(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, b) != 0 || !ski_lldp_param_read(b, SKI_LLDP_OFF_VALUE, change))
        return std::nullopt;
    b = ski_lldp_param_t{};
    if (call_(SKI_LLDP_STATISTIC_GET, b) != 0 ||
        !ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, rem_tables_inserts), inserts))
        return std::nullopt;
    return std::pair{change, inserts};
}

std::vector<Mismatch> MismatchMonitor::evaluate(uint32_t port, bool& seen_empty)
{
    seen_empty = false;
    auto view = [&](uint32_t code, uint32_t off, auto& out) {
        ski_lldp_param_t b{};
        ski_lldp_param_write(b, SKI_LLDP_OFF_PORT, port);
        if (call_(code, b) != 0)
            return false;
        return ski_lldp_param_read(b, off, out);
    };
    display_entry_t nb{};
    if (!view(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, SKI_LLDP_OFF_REMOTE_VIEW, nb))
        return {};
    if (!neighbor_present(nb)) {
        seen_empty = true;
        return {};
    }
    display_entry_t local{};
    if (!view(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, SKI_LLDP_OFF_LOCAL_VIEW, local))
        return {};
    display_med_entry_t nb_med{}, local_med{};
    const bool have_nb_med = view(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, SKI_LLDP_OFF_REMOTE_VIEW, nb_med);
    const bool have_local_med = view(SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, SKI_LLDP_OFF_LOCAL_VIEW, local_med);
    return find_mismatches(local, have_local_med ? &local_med : nullptr, nb, have_nb_med ? &nb_med : nullptr);
}

void MismatchMonitor::poll(std::chrono::system_clock::time_point now)
{
    const uint64_t stamp = uint64_t(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    // Read before the pass: a neighbor stored during it moves the mark after this reading.
    const auto mark = table_mark();
    if (mark && empty_at_ == mark)
        return;
    bool all_empty = true;
    for (const Port& p : ports_) {
        bool empty = false;
        std::vector<Mismatch> found = evaluate(p.index, empty);
        all_empty = all_empty && empty;
        std::vector<Held> next;
        std::vector<std::string> lines_appeared, lines_cleared;
        {
            std::lock_guard lk(mu_);
            std::vector<Held>& before = held_[p.index];
            for (Mismatch& m : found) {
                auto it = std::find_if(before.begin(), before.end(), [&](const Held& h) { return h.m.same_finding(m); });
                Held h{m, it != before.end() ? it->since : stamp};
                if (it == before.end()) {
                    std::string what = mismatch_kind_text(m.kind);
                    if (m.kind == MismatchKind::kVlanName)
                        what += " of VLAN " + std::to_string(m.vlan_id);
                    lines_appeared.push_back("mismatch on " + metrics::log_safe(p.name) + ": " + what + ": port has \"" +
                                             metrics::log_safe(m.local) + "\", neighbor advertises \"" +
                                             metrics::log_safe(m.neighbor) + "\"");
                }
                next.push_back(std::move(h));
            }
            for (const Held& h : before) {
                if (std::none_of(next.begin(), next.end(), [&](const Held& n) { return n.m.same_finding(h.m); })) {
                    std::string what = mismatch_kind_text(h.m.kind);
                    if (h.m.kind == MismatchKind::kVlanName)
                        what += " of VLAN " + std::to_string(h.m.vlan_id);
                    lines_cleared.push_back("mismatch on " + metrics::log_safe(p.name) + " cleared: " + what);
                }
            }
            before = std::move(next);
        }
        for (const auto& l : lines_appeared)
            log_(LOG_WARNING, l);
        for (const auto& l : lines_cleared)
            log_(LOG_NOTICE, l);
    }
    // Every finding has cleared with its neighbor, so a skipped pass leaves nothing stale.
    empty_at_ = all_empty ? mark : std::nullopt;
}

void MismatchMonitor::start(std::chrono::milliseconds period)
{
    {
        std::lock_guard lk(run_mu_);
        stopping_ = false;
    }
    thread_ = std::thread([this, period] {
        std::unique_lock lk(run_mu_);
        while (!stopping_) {
            lk.unlock();
            poll();
            lk.lock();
            run_cv_.wait_for(lk, period, [&] { return stopping_; });
        }
    });
}

void MismatchMonitor::stop()
{
    {
        std::lock_guard lk(run_mu_);
        stopping_ = true;
    }
    run_cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::vector<mgmt::MismatchRecord> MismatchMonitor::records() const
{
    std::vector<mgmt::MismatchRecord> out;
    std::lock_guard lk(mu_);
    for (const Port& p : ports_) {
        auto it = held_.find(p.index);
        if (it == held_.end())
            continue;
        for (const Held& h : it->second) {
            mgmt::MismatchRecord r{};
            r.port = p.index;
            r.kind = static_cast<uint16_t>(h.m.kind);
            r.since = h.since;
            r.vlan_id = h.m.vlan_id;
            metrics::copy_utf8_field(r.port_name, sizeof r.port_name, valid_utf8(p.name));
            metrics::copy_utf8_field(r.local, sizeof r.local, h.m.local);
            metrics::copy_utf8_field(r.neighbor, sizeof r.neighbor, h.m.neighbor);
            out.push_back(r);
        }
    }
    return out;
}

}  // namespace l2g
