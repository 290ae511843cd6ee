// The command language of l2g-lldpctl and of the daemon's startup file.
//
// One command line becomes the multiplexer requests it stands for: a command code and the
// 3844-octet parameter block, laid out as the multiplexer reads it. A line that names several
// ports becomes one request per port. Nothing here talks to the daemon: ports are looked up
// through a resolver the caller supplies (the daemon knows its ports; the CLI asks the daemon).
//
// No function of this library throws (memory exhaustion aside, as std::bad_alloc); every failure
// is a ParseError naming the bad word.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/ski_lldp_cmd.h"

namespace l2g::cmdlang {

using Block = std::array<uint8_t, SKI_LLDP_PARAM_SIZE>;

// What a request is for: a multiplexer command (code and block), or a change of the system
// information that the daemon keeps beside the agent (`configure system`), which has no
// multiplexer command.
enum class RequestKind : uint8_t { kCommand, kSystem };
enum class SystemField : uint32_t { kName = 1, kDescription = 2, kLocation = 3, kMgmtAddress = 4 };
const char* system_field_name(SystemField f);   // "name", ..., "mgmt-address"

struct Request {
    Request() = default;
    Request(uint32_t c, const Block& b) : code(c), block(b) {}

    uint32_t code = 0;
    Block block{};
    RequestKind kind = RequestKind::kCommand;
    // kSystem: the field, and its text (set) or the host's and platform file's value again (!set).
    SystemField field = SystemField::kName;
    bool set = false;
    std::string text;
};

// Which ports exist and what they are called. Logical ports are 0 to count() - 1; the last
// eight are trunk ports.
class PortResolver {
public:
    virtual ~PortResolver() = default;
    virtual uint32_t count() const = 0;
    // The logical port of a user-facing name, exactly as written.
    virtual std::optional<uint32_t> find(std::string_view name) const = 0;
    // The user-facing name of a logical port; never empty.
    virtual std::string name(uint32_t port) const = 0;
};

// A resolver over a fixed list of names, index = logical port. Ports without a name (or with
// an empty one) are called by their number.
class PortTable final : public PortResolver {
public:
    PortTable() = default;
    explicit PortTable(std::vector<std::string> names) : names_(std::move(names)) {}
    uint32_t count() const override { return static_cast<uint32_t>(names_.size()); }
    std::optional<uint32_t> find(std::string_view name) const override;
    std::string name(uint32_t port) const override;

private:
    std::vector<std::string> names_;
};

constexpr uint32_t kTrunkPorts = 8;

// A word list of ports: names and logical numbers, comma lists and ranges of numbers
// ("eth1,eth2", "0-3,7"), or "all" for every non-trunk port. Each port once, ascending.
struct ParseError;
bool parse_ports(std::string_view word, const PortResolver& ports, std::vector<uint32_t>& out, ParseError& err);

struct ParseError {
    std::string message;   // one sentence naming the bad word
    std::string word;      // the word at fault, empty when a word is missing
    std::string usage;     // the help of the command the line was heading for
};

// Splits a line into words: blanks separate, a '#' that starts a word (outside quotes) starts a
// comment to the end of the line, "double" and 'single' quotes group blanks into a word, and in double quotes
// a backslash takes the next character literally. False for an unterminated quote.
bool split_line(std::string_view line, std::vector<std::string>& words, ParseError& err);

// Replaces the command and setting words given by an unambiguous prefix with the whole word
// ("sh nei" -> "show neighbors"), and the aliases with their word ("neighbor" -> "neighbors").
// Values are left as they are, and so are words that name nothing (the parser says what is
// expected there). False, naming the word and its candidates, for an ambiguous prefix.
bool expand_keywords(std::vector<std::string>& words, ParseError& err);

// What a line asked for.
enum class LineKind {
    kEmpty,      // blank or comment
    kRequests,   // requests to send, in order
    kHelp,       // "--help" or "help" anywhere: `usage` holds the help asked for
};

struct ParseResult {
    LineKind kind = LineKind::kEmpty;
    std::vector<Request> requests;
    std::string usage;
};

// Parses the words of one write command: configure ..., clear ..., raw .... The words are
// those after the program's own options.
bool parse_words(const std::vector<std::string>& words, const PortResolver& ports, ParseResult& out,
                 ParseError& err);
// split_line then parse_words; for the startup file.
bool parse_line(std::string_view line, const PortResolver& ports, ParseResult& out, ParseError& err);

// A whole startup file. Errors read "PATH:LINE: message". Every request holds a whole block, so
// a file may ask for at most kMaxFileRequests of them (a full switch needs about a thousand).
constexpr size_t kMaxFileRequests = 16384;
struct FileRequest {
    uint32_t line = 0;
    Request request;
};
bool parse_text(std::string_view text, std::string_view path, const PortResolver& ports,
                std::vector<FileRequest>& out, std::string& err);

// The read commands by name, for `get`: a view of the read rows of the command table, in its
// order, named by their words. A row asks about the agent as a whole, about ports (one request
// per port, the port at the row's target octets) or about network policy slots.
enum class ReadTarget : uint8_t { kAgent, kPort, kSlot };
struct ReadCommand {
    const char* name;   // "port-mode"
    uint32_t code;
    ReadTarget target;
    const ski_lldp_cmd_t* row;
};
constexpr size_t kReadCommandNum = [] {
    size_t n = 0;
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        n += c.dir == SKI_LLDP_DIR_READ;
    return n;
}();
extern const std::array<ReadCommand, kReadCommandNum> kReadCommands;
// The row of a name as get takes it: the name above or the multiplexer's ("SKI_LLDP_PORT_GET").
const ReadCommand* read_command(std::string_view name);
// Parses "get NAME [PORTS|SLOTS]..." into its requests, in the order given: ports ascending,
// slots ascending, each once. Ports and slots are required where the command reads one.
bool parse_get(const std::vector<std::string>& words, const PortResolver& ports, std::vector<Request>& out,
               ParseError& err);

// The command line that recreates a write request (the inverse of parse_words), for showing
// the running configuration; a request the language has no words for comes back as a raw line.
std::string format_request(const Request& r, const PortResolver& ports);

// Help texts. help_text({"configure", "port"}) is the help of the longest known command that
// the words begin with; overview() lists every command.
std::string help_text(const std::vector<std::string>& words);
std::string overview();

// Names of the TLV selection flags in record order, of the LLDP-MED TLV selection flags, of
// the port mode codes 1-4 and of the LLDP-MED application types 1-8, for printing records.
extern const std::array<const char*, 8> kTlvNames;
extern const std::array<const char*, 4> kMedTlvNames;
const char* mode_name(uint32_t mode);        // "rx", "tx", "rxtx", "disabled" or nullptr
const char* app_name(uint32_t app);          // "voice" ... or nullptr
const char* disable_action_name(uint32_t v); // "filter", "flood", "flood-untagged" or nullptr
const char* inventory_key(uint32_t index);   // 5-11, else nullptr
const char* proprietary_key(uint32_t index); // 2-5, else nullptr

// Number words: decimal or 0x-prefixed hex, no sign, within [lo, hi].
bool parse_number(std::string_view word, uint64_t lo, uint64_t hi, uint64_t& out);
// "1,10-20": each number within [lo, hi]; appends to out, ascending and unique.
bool parse_number_list(std::string_view word, uint32_t lo, uint32_t hi, std::vector<uint32_t>& out);
// The reverse: ascending numbers as a list with ranges ("1,10-20").
std::string format_number_list(const std::vector<uint32_t>& v);

// Octets of the character at s[k] when it is printable text (UTF-8 in shortest form, not a C0 or
// C1 control, not DEL), else 0. The texts the language takes are made of such characters only.
size_t text_char_len(std::string_view s, size_t k);
bool is_plain_text(std::string_view s);

// Quotes a word so that split_line gives it back.
std::string quote_word(std::string_view w);

}  // namespace l2g::cmdlang
