#include "cli/transport.h"

#include <cstring>

#include "mgmt/mgmt_client.h"

namespace l2g::ctl {

namespace {

class SocketTransport final : public Transport {
public:
    explicit SocketTransport(std::string path) : path_(std::move(path)) {}

    bool command(uint32_t code, const Block& in, int32_t& result, Block& out) override
    {
        if (!connect())
            return false;
        mgmt::CommandResult r;
        if (!client_.command(code, in, r))
            return fail();
        result = r.result;
        if (r.has_block)
            out = r.block;
        return true;
    }

    bool config_record(std::vector<Request>& out) override
    {
        if (!connect())
            return false;
        std::vector<mgmt::ConfigCommand> rec;
        if (!client_.config_record(rec))
            return fail();
        out.clear();
        for (const auto& c : rec)
            out.push_back(Request{c.code, c.block});
        return true;
    }

    bool mismatches(std::vector<MismatchRow>& out) override
    {
        out.clear();
        if (!connect())
            return false;
        std::vector<mgmt::MismatchRecord> list;
        if (!client_.mismatches(list))
            return fail();
        for (const auto& r : list)
            out.push_back(MismatchRow{r.port, r.kind, mgmt::mismatch_kind_label(r.kind), mgmt::mismatch_kind_text(r.kind),
                                      r.since, r.vlan_id, field(r.port_name), field(r.local), field(r.neighbor)});
        return true;
    }

    bool neighbor_ages(std::map<uint32_t, uint32_t>& out) override
    {
        out.clear();
        if (!connect())
            return false;
        std::vector<mgmt::NeighborAge> ages;
        if (!client_.neighbor_ages(ages))
            return fail();
        for (const auto& a : ages)
            out[a.port] = a.age;
        return true;
    }

    bool neighbors(std::vector<mgmt::NeighborRecord>& out) override
    {
        if (!connect())
            return false;
        mgmt::NeighborsHead head{};
        if (!client_.neighbors(out, head))
            return bulk_failed();
        return head.result == 0;
    }

    bool port_names(std::vector<std::string>& out) override
    {
        if (!connect())
            return false;
        if (!client_.port_names(out))
            return bulk_failed();
        return !out.empty();
    }

    bool rx_drops(uint64_t& total) override
    {
        total = 0;
        if (!connect())
            return false;
        std::vector<mgmt::RxDrop> drops;
        if (!client_.rx_drops(drops))
            return bulk_failed();   // an older daemon: the count is left out
        // One record for the ring of all ports; a daemon with a socket per port sends one a port.
        for (const auto& d : drops)
            total += d.drops;
        return true;
    }
    bool update(const std::vector<uint32_t>& ports) override
    {
        if (!connect())
            return false;
        mgmt::UpdateRequest req{};
        for (uint32_t p : ports)
            if (p < 96)
                req.ports[p / 32] |= 1u << (p % 32);
        if (!client_.update(req))
            return fail();
        return true;
    }

    bool system_info(const mgmt::SystemInfoChange* change, mgmt::SystemInfo& out) override
    {
        if (!connect())
            return false;
        if (!client_.system_info(change, out))
            return fail();
        return true;
    }

    std::string error() const override { return error_; }

private:
    bool connect()
    {
        if (connected_)
            return true;
        if (!client_.connect(path_))
            return fail();
        connected_ = true;
        return true;
    }
    template <size_t N>
    static std::string field(const char (&f)[N])
    {
        return std::string(f, strnlen(f, N));
    }
    // A daemon without the bulk reads drops the connection after refusing one: the next
    // command connects again.
    bool bulk_failed()
    {
        client_.close();
        connected_ = false;
        return false;
    }
    bool fail()
    {
        error_ = client_.error();
        return false;
    }

    std::string path_;
    mgmt::Client client_;
    bool connected_ = false;
    std::string error_;
};

}  // namespace

std::unique_ptr<Transport> make_socket_transport(const std::string& path)
{
    return std::make_unique<SocketTransport>(path);
}

}  // namespace l2g::ctl
