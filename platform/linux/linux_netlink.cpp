#include "platform/linux/linux_netlink.h"

#include <libmnl/libmnl.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace l2g {

namespace {

struct LinkCtx {
    const Rtnl::LinkFn* on_link = nullptr;
    const Rtnl::AddrFn* on_addr = nullptr;
};

std::string attr_str(const nlattr* a)
{
    // Kernel strings are NUL-terminated within the payload, but take no chances.
    const char* s = static_cast<const char*>(mnl_attr_get_payload(a));
    size_t cap = mnl_attr_get_payload_len(a);
    return std::string(s, strnlen(s, cap));
}

int link_attr_cb(const nlattr* attr, void* data)
{
    auto** tb = static_cast<const nlattr**>(data);
    int type = mnl_attr_get_type(attr);
    if (mnl_attr_type_valid(attr, IFLA_MAX) < 0)
        return MNL_CB_OK;
    tb[type] = attr;
    return MNL_CB_OK;
}

int linkinfo_attr_cb(const nlattr* attr, void* data)
{
    auto** tb = static_cast<const nlattr**>(data);
    int type = mnl_attr_get_type(attr);
    if (mnl_attr_type_valid(attr, IFLA_INFO_MAX) < 0)
        return MNL_CB_OK;
    tb[type] = attr;
    return MNL_CB_OK;
}

int addr_attr_cb(const nlattr* attr, void* data)
{
    auto** tb = static_cast<const nlattr**>(data);
    int type = mnl_attr_get_type(attr);
    if (mnl_attr_type_valid(attr, IFA_MAX) < 0)
        return MNL_CB_OK;
    tb[type] = attr;
    return MNL_CB_OK;
}

bool parse_link(const nlmsghdr* nlh, IfInfo& info)
{
    if (mnl_nlmsg_get_payload_len(nlh) < sizeof(ifinfomsg))
        return false;
    auto* ifm = static_cast<const ifinfomsg*>(mnl_nlmsg_get_payload(nlh));
    const nlattr* tb[IFLA_MAX + 1] = {};
    if (mnl_attr_parse(nlh, sizeof(*ifm), link_attr_cb, tb) != MNL_CB_OK)
        return false;
    info = IfInfo{};
    info.index = static_cast<uint32_t>(ifm->ifi_index);
    info.type = ifm->ifi_type;
    info.flags = ifm->ifi_flags;
    if (tb[IFLA_IFNAME])
        info.name = attr_str(tb[IFLA_IFNAME]);
    if (tb[IFLA_IFALIAS])
        info.alias = attr_str(tb[IFLA_IFALIAS]);
    if (tb[IFLA_MTU] && mnl_attr_validate(tb[IFLA_MTU], MNL_TYPE_U32) >= 0)
        info.mtu = mnl_attr_get_u32(tb[IFLA_MTU]);
    if (tb[IFLA_MASTER] && mnl_attr_validate(tb[IFLA_MASTER], MNL_TYPE_U32) >= 0)
        info.master = mnl_attr_get_u32(tb[IFLA_MASTER]);
    if (tb[IFLA_ADDRESS] && mnl_attr_get_payload_len(tb[IFLA_ADDRESS]) == 6) {
        std::memcpy(info.mac.data(), mnl_attr_get_payload(tb[IFLA_ADDRESS]), 6);
        info.has_mac = true;
    }
    if (tb[IFLA_LINKINFO]) {
        const nlattr* li[IFLA_INFO_MAX + 1] = {};
        if (mnl_attr_parse_nested(tb[IFLA_LINKINFO], linkinfo_attr_cb, li) == MNL_CB_OK && li[IFLA_INFO_KIND])
            info.kind = attr_str(li[IFLA_INFO_KIND]);
    }
    return !info.name.empty();
}

bool parse_addr(const nlmsghdr* nlh, AddrInfo& info)
{
    if (mnl_nlmsg_get_payload_len(nlh) < sizeof(ifaddrmsg))
        return false;
    auto* ifa = static_cast<const ifaddrmsg*>(mnl_nlmsg_get_payload(nlh));
    if (ifa->ifa_family != AF_INET)
        return false;
    const nlattr* tb[IFA_MAX + 1] = {};
    if (mnl_attr_parse(nlh, sizeof(*ifa), addr_attr_cb, tb) != MNL_CB_OK)
        return false;
    // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's on point-to-point links.
    const nlattr* a = tb[IFA_LOCAL] ? tb[IFA_LOCAL] : tb[IFA_ADDRESS];
    if (a == nullptr || mnl_attr_get_payload_len(a) != 4)
        return false;
    uint32_t net;
    std::memcpy(&net, mnl_attr_get_payload(a), 4);
    info.index = ifa->ifa_index;
    info.addr = ntohl(net);
    info.prefix_len = ifa->ifa_prefixlen;
    return true;
}

int data_cb(const nlmsghdr* nlh, void* data)
{
    auto* ctx = static_cast<LinkCtx*>(data);
    switch (nlh->nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK: {
        IfInfo info;
        if (ctx->on_link && parse_link(nlh, info))
            (*ctx->on_link)(nlh->nlmsg_type == RTM_NEWLINK, info);
        break;
    }
    case RTM_NEWADDR:
    case RTM_DELADDR: {
        AddrInfo info;
        if (ctx->on_addr && parse_addr(nlh, info))
            (*ctx->on_addr)(nlh->nlmsg_type == RTM_NEWADDR, info);
        break;
    }
    default:
        break;
    }
    return MNL_CB_OK;
}

bool dump(uint16_t type, uint8_t family, LinkCtx& ctx, std::string& err)
{
    mnl_socket* nl = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC);
    if (nl == nullptr) {
        err = std::string("rtnetlink: ") + std::strerror(errno);
        return false;
    }
    bool ok = false;
    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE * 4);
    do {
        if (mnl_socket_bind(nl, 0, MNL_SOCKET_AUTOPID) < 0)
            break;
        nlmsghdr* nlh = mnl_nlmsg_put_header(buf.data());
        nlh->nlmsg_type = type;
        nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        uint32_t seq = static_cast<uint32_t>(time(nullptr));
        nlh->nlmsg_seq = seq;
        auto* gen = static_cast<rtgenmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtgenmsg)));
        gen->rtgen_family = family;
        if (mnl_socket_sendto(nl, nlh, nlh->nlmsg_len) < 0)
            break;
        unsigned portid = mnl_socket_get_portid(nl);
        int ret;
        for (;;) {
            ssize_t n = mnl_socket_recvfrom(nl, buf.data(), buf.size());
            if (n <= 0) {
                ret = -1;
                break;
            }
            ret = mnl_cb_run(buf.data(), static_cast<size_t>(n), seq, portid, data_cb, &ctx);
            if (ret <= MNL_CB_STOP)
                break;
        }
        ok = ret != -1;
    } while (false);
    if (!ok)
        err = std::string("rtnetlink dump: ") + std::strerror(errno);
    mnl_socket_close(nl);
    return ok;
}

}  // namespace

bool IfInfo::link_up() const { return (flags & IFF_UP) && (flags & IFF_RUNNING); }

bool IfInfo::is_plain_ethernet() const
{
    if (type != ARPHRD_ETHER || (flags & IFF_LOOPBACK))
        return false;
    return kind.empty() || kind == "veth";
}

Rtnl::~Rtnl()
{
    if (mon_)
        mnl_socket_close(mon_);
}

bool Rtnl::dump_links(std::vector<IfInfo>& out, std::string& err)
{
    out.clear();
    LinkFn fn = [&](bool added, const IfInfo& i) {
        if (added)
            out.push_back(i);
    };
    LinkCtx ctx{&fn, nullptr};
    return dump(RTM_GETLINK, AF_UNSPEC, ctx, err);
}

bool Rtnl::dump_addrs(std::vector<AddrInfo>& out, std::string& err)
{
    out.clear();
    AddrFn fn = [&](bool added, const AddrInfo& a) {
        if (added)
            out.push_back(a);
    };
    LinkCtx ctx{nullptr, &fn};
    return dump(RTM_GETADDR, AF_INET, ctx, err);
}

bool Rtnl::open_monitor(std::string& err)
{
    mon_ = mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (mon_ == nullptr || mnl_socket_bind(mon_, RTMGRP_LINK | RTMGRP_IPV4_IFADDR, MNL_SOCKET_AUTOPID) < 0) {
        err = std::string("rtnetlink monitor: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int Rtnl::monitor_fd() const { return mon_ ? mnl_socket_get_fd(mon_) : -1; }

bool Rtnl::read_monitor(const LinkFn& on_link, const AddrFn& on_addr, bool& overrun)
{
    overrun = false;
    std::vector<char> buf(MNL_SOCKET_BUFFER_SIZE * 4);
    LinkCtx ctx{&on_link, &on_addr};
    for (;;) {
        ssize_t n = mnl_socket_recvfrom(mon_, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                overrun = true;
                continue;
            }
            return false;
        }
        if (n == 0)
            return true;
        // Notifications carry sequence 0 and port id 0; libmnl checks neither when both are 0.
        mnl_cb_run(buf.data(), static_cast<size_t>(n), 0, 0, data_cb, &ctx);
    }
}

}  // namespace l2g
