// The management socket's wire protocol, shared by l2g-lldpd and its clients.
//
// A client connects to the daemon's Unix stream socket and sends requests one after the other on
// the same connection; each request gets exactly one reply before the next one is read. Every
// message is a fixed header followed by `length` payload octets. Numbers are in host byte order:
// both ends run on the same machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/lldp_display.h"
#include "api/lldp_records.h"
#include "api/ski_lldp_cmd.h"

namespace l2g::mgmt {

constexpr uint32_t kMagic = 0x4C32474Du;    // "L2GM"
constexpr uint16_t kVersion = 1;
constexpr uint32_t kBlockSize = SKI_LLDP_PARAM_SIZE;   // the multiplexer's parameter block
constexpr uint32_t kLldpFamily = SKI_LLDP_FAMILY;      // command family of the LLDP multiplexer
// Codes the command table does not know are answered as reads from here on (the multiplexer
// refuses them, and the reply carries the block back).
constexpr uint32_t kFirstReadCode = SKI_LLDP_ENABLE_GET;

constexpr const char* kDefaultSocketPath = "/run/l2g-lldpd.sock";

enum class Kind : uint16_t {
    kCommand = 1,       // one multiplexer command: CommandRequest -> CommandReply
    kConfigRecord = 2,  // the write commands applied so far: no payload -> ConfigRecord
    kPoeRequests = 3,   // power requests handed to the board: no payload -> PoeRequests
    kMismatches = 4,    // what neighbors advertise that differs from the ports: no payload -> Mismatches
    kNeighborAges = 5,  // how long each port's neighbor has been known: no payload -> NeighborAges
    kSystemInfo = 6,    // the system information overrides: none or SystemInfoChange -> SystemInfo
    kUpdate = 7,        // an LLDPDU now on the ports given, as a change sends one: UpdateRequest -> none
    kNeighbors = 8,     // the neighbor views of every port that has a neighbor: no payload -> Neighbors
    kPortNames = 9,     // the name of every port: no payload -> PortNames
    kRxDrops = 10,      // frames the kernel dropped before the agent read them: no payload -> RxDrops
};

// Reply status: whether the request reached its target. The command's own result travels in the
// payload and is independent of this.
enum class Status : int32_t {
    kOk = 0,
    kRefused = 1,        // the client's credentials do not allow this request
    kMalformed = 2,      // bad magic, version, kind or length; the connection is closed after it
    kUnknownFamily = 3,  // no handler registered for the command family
    kUnavailable = 4,    // the daemon is starting or stopping
};

struct RequestHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t kind;       // Kind
    uint32_t length;     // payload octets that follow
};
static_assert(sizeof(RequestHeader) == 12);
static_assert(offsetof(RequestHeader, kind) == 6);
static_assert(offsetof(RequestHeader, length) == 8);

struct ReplyHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t kind;       // the request's kind
    int32_t status;      // Status
    uint32_t length;     // payload octets that follow
};
static_assert(sizeof(ReplyHeader) == 16);
static_assert(offsetof(ReplyHeader, status) == 8);
static_assert(offsetof(ReplyHeader, length) == 12);

struct CommandRequest {
    uint32_t family;
    uint32_t code;
    uint8_t block[kBlockSize];
};
static_assert(sizeof(CommandRequest) == 3852);
static_assert(offsetof(CommandRequest, block) == 8);

// Write commands (see is_read_code) carry only the result: length 4. Read commands carry the
// block as the multiplexer left it: length 3848.
struct CommandReply {
    int32_t result;
    uint8_t block[kBlockSize];
};
static_assert(sizeof(CommandReply) == 3848);
static_assert(offsetof(CommandReply, block) == 4);
constexpr uint32_t kWriteReplyLength = sizeof(int32_t);

// The config record: the configuration write commands that succeeded, from the startup file and
// from clients, in the order in which they were first applied. A later command with the same code
// and the same target (port or index) takes the place of the earlier one, so replaying the record
// rebuilds the running configuration. Clearing commands (statistics, neighbor entries) are not
// configuration and are not recorded. Payload: a ConfigRecordHead, then `count` ConfigEntry.
struct ConfigRecordHead {
    uint32_t count;
};
struct ConfigEntry {
    uint32_t code;
    uint8_t block[kBlockSize];
};
static_assert(sizeof(ConfigRecordHead) == 4);
static_assert(sizeof(ConfigEntry) == 3848);
constexpr uint32_t kConfigRecordMax = 4096;   // entries; enough for every target of every code

// Power requests a neighbor made and the agent handed to the board, latest per port.
// Payload: a PoeRequestsHead, then `count` PoeRequest.
struct PoeRequestsHead {
    uint32_t count;
};
struct PoeRequest {
    uint32_t port;       // logical port
    uint32_t words[6];   // power, 0, priority, type, source, 0 as handed to the board
    char port_name[32];  // user-facing name, NUL-terminated
};
static_assert(sizeof(PoeRequest) == 60);
static_assert(offsetof(PoeRequest, port_name) == 28);

// The mismatches between the ports and their neighbors as the daemon last found them, ordered by
// port, then kind, then VLAN ID. Payload: a MismatchesHead, then `count` MismatchRecord.
enum class MismatchKind : uint16_t {
    kNativeVlan = 1,       // the neighbor's port VLAN ID is not the port's PVID
    kMaxFrameSize = 2,     // the maximum frame sizes differ
    kDuplex = 3,           // the MAU types of both ends give different duplex modes
    kVoiceVlan = 4,        // a voice endpoint's network policy VLAN is not the switch's voice VLAN
    kLinkAggregation = 5,  // the neighbor's aggregation status disagrees with the port's trunk membership
    kVlanName = 6,         // both ends name the same VLAN ID differently
};
constexpr uint16_t kMismatchKindMax = 6;

// The kind's name as metrics and JSON use it ("native_vlan"), and as sentences use it ("native
// VLAN"); "" for a number that is no kind.
constexpr const char* mismatch_kind_label(uint16_t kind)
{
    constexpr const char* kLabels[] = {"", "native_vlan", "max_frame_size", "duplex", "voice_vlan",
                                       "link_aggregation", "vlan_name"};
    return kind <= kMismatchKindMax ? kLabels[kind] : "";
}
constexpr const char* mismatch_kind_text(uint16_t kind)
{
    constexpr const char* kTexts[] = {"", "native VLAN", "maximum frame size", "duplex", "voice VLAN",
                                      "link aggregation", "VLAN name"};
    return kind <= kMismatchKindMax ? kTexts[kind] : "";
}

struct MismatchesHead {
    uint32_t count;
};
struct MismatchRecord {
    uint32_t port;          // logical port
    uint16_t kind;          // MismatchKind
    uint16_t reserved;      // 0
    uint64_t since;         // when it was first found: seconds since the epoch
    uint32_t vlan_id;       // the VLAN the finding is about (VLAN names), else 0
    uint32_t reserved2;     // 0
    char port_name[32];     // user-facing name, NUL-terminated
    char local[64];         // what the port has, NUL-terminated text ("1500", "full duplex")
    char neighbor[64];      // what the neighbor advertises, NUL-terminated, valid UTF-8
};
static_assert(sizeof(MismatchesHead) == 4);
static_assert(sizeof(MismatchRecord) == 184);
static_assert(offsetof(MismatchRecord, kind) == 4);
static_assert(offsetof(MismatchRecord, since) == 8);
static_assert(offsetof(MismatchRecord, vlan_id) == 16);
static_assert(offsetof(MismatchRecord, port_name) == 24);
static_assert(offsetof(MismatchRecord, local) == 56);
static_assert(offsetof(MismatchRecord, neighbor) == 120);
// Every port with every kind, and the VLAN names of each port's neighbor (at most 128 in a view).
constexpr uint32_t kMismatchesMax = 72 * (kMismatchKindMax + 128);

// How long each port's neighbor has been known, kept by the daemon beside the agent: from the
// moment the daemon first saw that chassis and port ID on the port. Ports without a neighbor are
// left out. Payload: a NeighborAgesHead, then `count` NeighborAge, ordered by port.
struct NeighborAgesHead {
    uint32_t count;
};
struct NeighborAge {
    uint32_t port;         // logical port
    uint32_t age;          // seconds since first seen (monotonic clock)
    uint64_t first_seen;   // when first seen: seconds since the epoch
};
static_assert(sizeof(NeighborAgesHead) == 4);
static_assert(sizeof(NeighborAge) == 16);
static_assert(offsetof(NeighborAge, age) == 4);
static_assert(offsetof(NeighborAge, first_seen) == 8);
constexpr uint32_t kNeighborAgesMax = 72;   // one per logical port

// The system information that `configure system` sets at run time, in the place of what the host
// and the platform file give, until it is cleared. A request without payload reads the
// overrides; one with a SystemInfoChange (write access) sets or clears one field first. Either way
// the reply is the SystemInfo after the request.
enum class SystemField : uint32_t {
    kName = 1,         // the System Name TLV
    kDescription = 2,  // the System Description TLV
    kLocation = 3,     // the location of the system information
    kMgmtAddress = 4,  // the IPv4 management address, dotted text
};
constexpr uint32_t kSystemFieldMax = 4;
constexpr uint32_t kSystemTextSize = 256;   // text with its NUL; each TLV takes at most 255 octets

struct SystemInfoChange {
    uint32_t field;                 // SystemField
    uint32_t set;                   // 1: override with `text`; 0: clear the override
    char text[kSystemTextSize];     // NUL-terminated
};
static_assert(sizeof(SystemInfoChange) == 264);
static_assert(offsetof(SystemInfoChange, text) == 8);

struct SystemInfo {
    int32_t result;                 // of the change: 0, or 19 (SYS_ERR_INPUT) for a field that is
                                    // no field, a text too long or an address that is not IPv4
    uint32_t set_mask;              // bit (field - 1): that field is overridden
    uint32_t mgmt_ipv4;             // the overriding address, host order; 0 when not overridden
    uint32_t reserved;              // 0
    char name[kSystemTextSize];     // NUL-terminated; "" when not overridden
    char description[kSystemTextSize];
    char location[kSystemTextSize];
};
static_assert(sizeof(SystemInfo) == 16 + 3 * 256);
static_assert(offsetof(SystemInfo, set_mask) == 4);
static_assert(offsetof(SystemInfo, mgmt_ipv4) == 8);
static_assert(offsetof(SystemInfo, name) == 16);
static_assert(offsetof(SystemInfo, description) == 272);
static_assert(offsetof(SystemInfo, location) == 528);

// The ports to send on now: bit p % 32 of word p / 32 is logical port p; all words zero means
// every non-trunk port. Trunk slots and ports that do not send are passed over.
struct UpdateRequest {
    uint32_t ports[3];
};
static_assert(sizeof(UpdateRequest) == 12);

// The neighbors present, in one reply: for every port whose neighbor view shows a neighbor, that
// view, the port's LLDP-MED neighbor view and the neighbor's age, ordered by port. The views are the records the read
// commands of the same port return (a MED view the agent refused is zeroed). Payload: a
// NeighborsHead, then `count` NeighborRecord. When the view of some port cannot be read, `result`
// is the agent's result and `failed_port` that port; `count` is 0 then, and the client reads port
// by port to report it.
struct NeighborsHead {
    uint32_t count;
    int32_t result;        // 0, or the result of the first view the agent refused
    uint32_t failed_port;  // the port of that view
    uint32_t reserved;     // 0
};
constexpr uint32_t kNoAge = 0xFFFFFFFFu;
struct NeighborRecord {
    uint32_t port;            // logical port
    uint32_t age;             // seconds since first seen, as NeighborAge has it; kNoAge when unknown
    display_entry_t remote;   // as SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET returns it
    display_med_entry_t med;  // as SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET returns it
};
static_assert(sizeof(NeighborsHead) == 16);
static_assert(offsetof(NeighborsHead, failed_port) == 8);
static_assert(sizeof(NeighborRecord) == 8 + 3836 + 2728);
static_assert(offsetof(NeighborRecord, remote) == 8);
static_assert(offsetof(NeighborRecord, med) == 3844);
constexpr uint32_t kNeighborsMax = LLDP_PORT_SLOTS;

// The ports and their user-facing names as the platform holds them, by logical port (the name of
// port p is the p-th record); no interface is asked for anything. Payload: a PortNamesHead, then
// `count` PortName.
struct PortNamesHead {
    uint32_t count;
};
struct PortName {
    char name[32];   // NUL-terminated
};
static_assert(sizeof(PortNamesHead) == 4);
static_assert(sizeof(PortName) == 32);
constexpr uint32_t kPortNamesMax = LLDP_PORT_SLOTS;
// Frames the kernel dropped because the daemon did not read them in time, summed since the
// daemon started. Payload: an RxDropsHead, then `count` RxDrop, ordered by port. The daemon
// reads every port through one socket and the kernel counts drops per socket, so it sends one
// record, with port kRxDropsAllPorts: the total of all ports.
struct RxDropsHead {
    uint32_t count;
};
struct RxDrop {
    uint32_t port;         // logical port
    uint32_t reserved;     // 0
    uint64_t drops;
};
static_assert(sizeof(RxDropsHead) == 4);
static_assert(sizeof(RxDrop) == 16);
static_assert(offsetof(RxDrop, drops) == 8);
constexpr uint32_t kRxDropsMax = 72;   // one per logical port
constexpr uint32_t kRxDropsAllPorts = 0xFFFFFFFFu;   // the port of a count that covers every port

// The largest payload either side accepts; anything longer is malformed.
constexpr uint32_t kMaxRequestPayload = sizeof(CommandRequest);
constexpr uint32_t kMaxReplyPayload = sizeof(ConfigRecordHead) + kConfigRecordMax * sizeof(ConfigEntry);

static_assert(sizeof(MismatchesHead) + kMismatchesMax * sizeof(MismatchRecord) <= kMaxReplyPayload);
static_assert(sizeof(NeighborsHead) + kNeighborsMax * sizeof(NeighborRecord) <= kMaxReplyPayload);
static_assert(sizeof(PortNamesHead) + kPortNamesMax * sizeof(PortName) <= kMaxReplyPayload);

// Whether a command only reads: its row's direction, and for a code without a row whether it
// lies at or above kFirstReadCode.
constexpr bool is_read_code(uint32_t code)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        if (c.code == code)
            return c.dir == SKI_LLDP_DIR_READ;
    return code >= kFirstReadCode;
}
static_assert(!is_read_code(SKI_LLDP_NALVO_SET) && is_read_code(SKI_LLDP_ENABLE_GET) && is_read_code(0x5300) &&
              !is_read_code(0x5200));

}  // namespace l2g::mgmt
