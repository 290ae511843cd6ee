// The command language: command lines to multiplexer requests, octet by octet, and back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cmdlang/civic.h"
#include "cmdlang/cmdlang.h"
#include "support/expected_requests.h"

using namespace l2g::cmdlang;
using l2g::cli_test::ExpectedRequest;

namespace {

// 28 logical ports as a 24+4 switch would have them: ge1..ge20, then the eight trunk slots.
PortTable make_ports()
{
    std::vector<std::string> names;
    for (int k = 1; k <= 20; ++k)
        names.push_back("ge" + std::to_string(k));
    for (int k = 1; k <= 8; ++k)
        names.push_back("lag" + std::to_string(k));
    return PortTable(names);
}

struct LineCase {
    const char* name;
    const char* line;
    std::vector<ExpectedRequest> requests;
};

// Numbers are in host byte order; the test machine is little-endian, as is every target.
const LineCase kLines[] = {
    {"agent_on", "configure lldp on", {{0x5001, {{0, "01000000"}}}}},
    {"agent_off", "configure lldp off", {{0x5001, {}}}},
    {"tx_interval", "configure lldp tx-interval 300", {{0x5004, {{0, "2c010000"}}}}},
    {"tx_interval_hex", "configure lldp tx-interval 0x10", {{0x5004, {{0, "10000000"}}}}},
    {"hold_u8", "configure lldp hold-multiplier 10", {{0x5003, {{0, "0a"}}}}},
    {"reinit_u8", "configure lldp reinit-delay 255", {{0x5005, {{0, "ff"}}}}},
    {"tx_delay_u16", "configure lldp tx-delay 258", {{0x500B, {{0, "0201"}}}}},
    {"disable_action_flood", "configure lldp disable-action flood", {{0x5007, {{0, "01000000"}}}}},
    {"disable_action_untagged", "configure lldp disable-action flood-untagged", {{0x5007, {{0, "02000000"}}}}},
    // Command and setting words by unambiguous prefixes; "port" and "neighbor" for their plurals.
    {"prefixes", "conf lldp tx-int 10 hold 3 on",
     {{0x5004, {{0, "0a000000"}}}, {0x5003, {{0, "03"}}}, {0x5001, {{0, "01000000"}}}}},
    {"prefixes_port", "con po ge4 mo rxtx pv on",
     {{0x5002, {{0, "03"}, {4, "03000000"}}}, {0x5009, {{0, "03000000"}, {4, "01000000"}}}}},
    {"prefix_exact_word_wins", "configure port ge3 med on", {{0x5010, {{0, "02000000"}, {4, "01000000"}}}}},
    {"clear_neighbor", "cle neighbor ge2", {{0x5013, {{0, "01000000"}}}}},
    {"lldp_chained", "configure lldp tx-interval 10 hold-multiplier 3 on",
     {{0x5004, {{0, "0a000000"}}}, {0x5003, {{0, "03"}}}, {0x5001, {{0, "01000000"}}}}},
    // Port mode: the mode octet at 0 and the port at 4, unlike every other per-port command.
    {"mode_by_name", "configure port ge4 mode rxtx", {{0x5002, {{0, "03"}, {4, "03000000"}}}}},
    {"mode_by_number", "configure port 19 mode disabled", {{0x5002, {{0, "04"}, {4, "13000000"}}}}},
    {"mode_rx_tx", "configure port ge1,ge2 mode tx",
     {{0x5002, {{0, "02"}, {4, "00000000"}}}, {0x5002, {{0, "02"}, {4, "01000000"}}}}},
    {"mode_trunk_by_name", "configure port lag1 mode rx", {{0x5002, {{0, "01"}, {4, "14000000"}}}}},
    {"tlvs_named", "configure port ge3 tlvs sys-name,mgmt-addr",
     {{0x5008, {{0, "02000000"}, {4, "0001000000000001"}}}}},
    {"tlvs_groups", "configure port ge3 tlvs basic,dot3", {{0x5008, {{0, "02000000"}, {4, "0101010101010101"}}}}},
    {"tlvs_dot3", "configure port ge3 tlvs dot3", {{0x5008, {{0, "02000000"}, {4, "0000000001010100"}}}}},
    {"tlvs_all", "configure port ge3 tlvs all", {{0x5008, {{0, "02000000"}, {4, "0101010101010101"}}}}},
    {"tlvs_none", "configure port ge1 tlvs none", {{0x5008, {}}}},
    {"pvid_on", "configure port ge2 pvid-tlv on", {{0x5009, {{0, "01000000"}, {4, "01000000"}}}}},
    {"pvid_off", "configure port ge2 pvid-tlv off", {{0x5009, {{0, "01000000"}}}}},
    // VLAN v is bit v mod 32 of word v / 32: 1 -> word 0 bit 1, 10-12 -> bits 10-12, 33 -> word 1 bit 1.
    {"vlan_names", "configure port ge1 vlan-names 1,10-12,33",
     {{0x500A, {{4, "021c0000 02000000"}}}}},
    {"vlan_names_4094", "configure port ge1 vlan-names 4094", {{0x500A, {{4 + 127 * 4, "00000040"}}}}},
    {"vlan_names_none", "configure port ge1 vlan-names none", {{0x500A, {}}}},
    {"med_on", "configure port ge5 med on", {{0x5010, {{0, "04000000"}, {4, "01000000"}}}}},
    {"med_tlvs", "configure port ge5 med-tlvs network-policy,inventory",
     {{0x500F, {{0, "04000000"}, {4, "01000001"}}}}},
    {"med_policies", "configure port ge5 med-policies 0,2,31", {{0x5011, {{0, "04000000"}, {4, "05000080"}}}}},
    {"port_chained", "configure port ge1 mode rxtx pvid-tlv on", {{0x5002, {{0, "03"}}}, {0x5009, {{4, "01000000"}}}}},
    {"fast_start", "configure med fast-start-count 4", {{0x500C, {{0, "04"}}}}},
    {"auto_voice", "configure med auto-voice-policy on", {{0x500E, {{0, "01000000"}}}}},
    // Policy slot 3: valid at 4, app_type at 8, vlan at 44, tagged 48, priority 49, dscp 50.
    {"policy_voice", "configure med policy 3 application voice vlan 100 priority 5 dscp 46 tagged",
     {{0x500D, {{0, "03000000"}, {4, "01"}, {8, "01000000"}, {44, "64000000"}, {48, "01052e"}}}}},
    {"policy_number_untagged", "configure med policy 31 application 6 vlan 0",
     {{0x500D, {{0, "1f000000"}, {4, "01"}, {8, "06000000"}}}}},
    {"policy_none", "configure med policy 7 none", {{0x500D, {{0, "07000000"}}}}},
    {"inventory_utf8", "configure med inventory manufacturer K\xc3\xb6ln", {{0x5014, {{0, "09000000"}, {4, "4bc3b66c6e"}}}}},
    {"inventory", "configure med inventory serial-number \"SN 42\"",
     {{0x5014, {{0, "08000000"}, {4, "534e203432"}}}}},
    {"inventory_asset", "configure med inventory asset-id A1", {{0x5014, {{0, "0b000000"}, {4, "4131"}}}}},
    {"proprietary", "configure proprietary url-prefix http://", {{0x5015, {{0, "05000000"}, {4, "687474703a2f2f"}}}}},
    // Location record at 4: coord_len 0, coord 1; civic_len 18, civic 20; elin_len 182, elin 184.
    {"location_coordinate", "configure port ge1 location coordinate 00112233445566778899aabbccddeeff",
     {{0x5012, {{4, "10 00112233445566778899aabbccddeeff"}}}}},
    // Degrees, altitude and datum, encoded as the LCI (the bits are checked by the coordinate tests).
    {"location_degrees", "configure port ge1 location coordinate 1 -1 altitude 2.5",
     {{0x5012, {{4, "10 88020000008bfe000000178000028001"}}}}},
    {"location_hemispheres", "configure port ge1 location coordinate 1N 1W altitude 2.5 datum wgs84",
     {{0x5012, {{4, "10 88020000008bfe000000178000028001"}}}}},
    {"location_elin", "configure port ge1 location elin 1234567890",
     {{0x5012, {{4 + 182, "0a00 31323334353637383930"}}}}},
    {"location_elin_hex", "configure port ge1 location elin 0x0102", {{0x5012, {{4 + 182, "0200 0102"}}}}},
    // LCI length 13 (what, country, then city "Bonn" and floor "3"), what 2, "DE".
    {"location_civic", "configure port ge1 location civic de city Bonn floor 3",
     {{0x5012, {{4 + 18, "0d00 0c 02 4445 0304426f6e6e 1b0133"}}}}},
    {"location_civic_what_number", "configure port ge1 location civic what 1 US 200 x",
     {{0x5012, {{4 + 18, "0700 06 01 5553 c80178"}}}}},
    {"location_all_three", "configure port ge1 location coordinate 01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10 "
                           "civic US elin 0123456789",
     {{0x5012,
       {{4, "10 0102030405060708090a0b0c0d0e0f10"},
        {4 + 18, "0400 03 02 5553"},
        {4 + 182, "0a00 30313233343536373839"}}}}},
    {"location_none", "configure port ge1 location none", {{0x5012, {}}}},
    {"clear_statistics", "clear statistics", {{0x5006, {}}}},
    {"clear_neighbors", "clear neighbors ge2 0", {{0x5013, {}}, {0x5013, {{0, "01000000"}}}}},
    // raw: options applied in order, later ones over earlier ones.
    {"raw_options", "raw 0x5002 --u8 0=3 --u32 4=7", {{0x5002, {{0, "03"}, {4, "07000000"}}}}},
    {"raw_overwrite", "raw 20481 --u32 0=0xffffffff --u8 1=0", {{0x5001, {{0, "ff00ffff"}}}}},
    {"raw_hex_str", "raw 0x5014 --u32 0=5 --hex 3840=01020304 --str 4=ab",
     {{0x5014, {{0, "05000000"}, {4, "616200"}, {3840, "01020304"}}}}},
    {"raw_unknown_code", "raw 0x5200", {{0x5200, {}}}},
    {"raw_last_octet", "raw 0x5001 --u8 3843=0xff", {{0x5001, {{3843, "ff"}}}}},
    {"comment", "   # configure lldp on", {}},
    {"blank", "   ", {}},
};

// The case's line, parsed on the ports above.
template <class Case>
class ParseTest : public ::testing::TestWithParam<Case> {
protected:
    bool parse() { return parse_line(this->GetParam().line, ports_, r_, e_); }

    PortTable ports_ = make_ports();
    ParseResult r_;
    ParseError e_;
};

class LineTest : public ParseTest<LineCase> {};

TEST_P(LineTest, ParsesToRequests)
{
    ASSERT_TRUE(parse()) << e_.message;
    l2g::cli_test::expect_requests(r_.requests, GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(kLines),
                         [](const auto& i) { return std::string(i.param.name); });

// Every worded line gives requests whose words parse back to the same octets. Raw lines are
// left out: they may set octets the command does not read, which its words drop.
std::vector<LineCase> worded_lines()
{
    std::vector<LineCase> v;
    for (const auto& c : kLines)
        if (std::string(c.line).rfind("raw", 0) != 0 && !c.requests.empty())
            v.push_back(c);
    return v;
}

class RoundTripTest : public LineTest {};

TEST_P(RoundTripTest, FormatsBackToTheSameRequests)
{
    ASSERT_TRUE(parse()) << e_.message;
    for (const auto& q : r_.requests) {
        const std::string line = format_request(q, ports_);
        ParseResult back;
        ASSERT_TRUE(parse_line(line, ports_, back, e_)) << line << ": " << e_.message;
        ASSERT_EQ(back.requests.size(), 1u) << line;
        EXPECT_EQ(back.requests[0].code, q.code) << line;
        EXPECT_EQ(back.requests[0].block, q.block) << line;
        // Only requests the language cannot word come back as raw lines.
        EXPECT_NE(line.rfind("raw", 0), 0u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RoundTripTest, ::testing::ValuesIn(worded_lines()),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Refused lines: the message names the bad word, and the usage is the command's help
// ---------------------------------------------------------------------------------------------
struct BadCase {
    const char* name;
    const char* line;
    const char* word;        // the word the error names; "" for a missing word
    const char* message;     // a part of the message
    const char* usage;       // a part of the usage shown
};

const BadCase kBad[] = {
    {"unknown_command", "frobnicate", "frobnicate", "unknown command", "commands:"},
    {"show_in_config", "show neighbors", "show", "read command", "commands:"},
    {"get_in_config", "get port-mode ge1", "get", "read command", "commands:"},
    {"configure_what", "configure nothing", "nothing", "lldp, port, med", "configure lldp ..."},
    {"lldp_missing", "configure lldp", "", "a setting is missing", "usage: configure lldp"},
    {"lldp_unknown", "configure lldp speed 10", "speed", "unknown setting", "usage: configure lldp"},
    {"interval_zero", "configure lldp tx-interval 0", "0", "from 1 to 32768", "tx-interval SECONDS"},
    {"interval_big", "configure lldp tx-interval 32769", "32769", "from 1 to 32768", "tx-interval"},
    {"interval_missing", "configure lldp tx-interval", "", "the transmit interval is missing", "tx-interval"},
    {"interval_negative", "configure lldp tx-interval -5", "-5", "not a number", "tx-interval"},
    {"interval_junk", "configure lldp tx-interval 30s", "30s", "not a number", "tx-interval"},
    {"hold_zero", "configure lldp hold-multiplier 0", "0", "from 1 to 255", "hold-multiplier"},
    {"reinit_big", "configure lldp reinit-delay 256", "256", "from 0 to 255", "reinit-delay"},
    {"tx_delay_big", "configure lldp tx-delay 65536", "65536", "from 0 to 65535", "tx-delay"},
    {"disable_action", "configure lldp disable-action drop", "drop", "filter, flood", "disable-action"},
    {"no_such_port", "configure port ge99 mode rx", "ge99", "no such port", "usage: configure port"},
    {"port_number_high", "configure port 28 mode rx", "28", "a logical number: ports 0-19, trunk slots 20-27)",
     "usage: configure port"},
    {"prefix_ambiguous", "conf lldp tx 10", "tx", "ambiguous; tx-interval or tx-delay?", "usage: configure lldp"},
    {"prefix_ambiguous_command", "c lldp on", "c", "ambiguous; configure or clear?", "commands:"},
    {"prefix_of_a_value_is_no_value", "configure port ge1 mode rxt", "rxt", "rx, tx, rxtx or disabled", "usage: configure port"},
    {"port_range_reversed", "configure port 5-3 mode rx", "5-3", "no such port", "usage: configure port"},
    {"port_setting_missing", "configure port ge1", "", "a setting is missing", "usage: configure port"},
    {"bad_mode", "configure port ge1 mode both", "both", "rx, tx, rxtx or disabled", "mode rx|tx"},
    {"bad_tlv", "configure port ge1 tlvs sys-name,bogus", "sys-name,bogus", "not a list of", "tlvs LIST"},
    {"bad_med_tlv", "configure port ge1 med-tlvs sys-name", "sys-name", "network-policy", "med-tlvs"},
    {"pvid_word", "configure port ge1 pvid-tlv yes", "yes", "on or off", "pvid-tlv"},
    {"vlan_zero", "configure port ge1 vlan-names 0", "0", "1 to 4094", "vlan-names"},
    {"vlan_4095", "configure port ge1 vlan-names 1-4095", "1-4095", "1 to 4094", "vlan-names"},
    {"slot_32", "configure port ge1 med-policies 32", "32", "0 to 31", "med-policies"},
    {"coord_short", "configure port ge1 location coordinate 0x0011", "0x0011", "16 octets", "coordinate"},
    {"coord_latitude_range", "configure port ge1 location coordinate 91 0", "91", "latitude is from -90 to 90", "coordinate"},
    {"coord_no_longitude", "configure port ge1 location coordinate 51.5", "", "the longitude is missing", "coordinate"},
    {"coord_bad_longitude", "configure port ge1 location coordinate 51.5 east", "east", "not a number of degrees",
     "coordinate"},
    {"coord_bad_datum", "configure port ge1 location coordinate 51.5 0 datum mars", "mars", "wgs84", "coordinate"},
    {"coord_not_hex", "configure port ge1 location coordinate zz112233445566778899aabbccddeeff",
     "zz112233445566778899aabbccddeeff", "16 octets", "coordinate"},
    {"elin_short", "configure port ge1 location elin 123456789", "123456789", "10 to 25 digits", "elin"},
    {"elin_letters", "configure port ge1 location elin 12345678ab", "12345678ab", "10 to 25 digits", "elin"},
    {"elin_long", "configure port ge1 location elin 12345678901234567890123456", "12345678901234567890123456",
     "10 to 25 digits", "elin"},
    {"civic_country", "configure port ge1 location civic USA city X", "USA", "two letters", "civic"},
    {"civic_element", "configure port ge1 location civic US planet Mars", "planet", "civic address element", "civic"},
    {"civic_value_missing", "configure port ge1 location civic US city", "", "the value of city is missing", "civic"},
    {"location_twice", "configure port ge1 location elin 1234567890 elin 1234567891", "elin", "given twice", "location"},
    {"location_part", "configure port ge1 location somewhere", "somewhere", "coordinate, civic or elin", "location"},
    {"policy_slot", "configure med policy 32 none", "32", "0 to 31", "configure med policy SLOT"},
    {"policy_app", "configure med policy 1 application fax vlan 1", "fax", "application type", "med policy"},
    {"policy_no_vlan", "configure med policy 1 application voice", "", "vlan VID is missing", "med policy"},
    {"policy_priority", "configure med policy 1 application voice vlan 5 priority 8", "8", "0 to 7", "med policy"},
    {"policy_dscp", "configure med policy 1 application voice vlan 5 dscp 64", "64", "0 to 63", "med policy"},
    {"policy_vlan", "configure med policy 1 application voice vlan 4096", "4096", "0 to 4095", "med policy"},
    {"inventory_key", "configure med inventory colour red", "colour", "not a key", "med inventory KEY"},
    {"inventory_long", "configure med inventory model 1234567890123456789012345678901234567890123456789012345678901234",
     "1234567890123456789012345678901234567890123456789012345678901234", "longer than 63", "med inventory"},
    {"inventory_control", "configure med inventory model \"a\tb\"", "a\tb", "control character", "med inventory"},
    {"inventory_c1", "configure med inventory model \"a\xc2\x9b\"", "a\xc2\x9b", "control character", "med inventory"},
    {"inventory_not_utf8", "configure med inventory model \"caf\xe9\"", "caf\xe9", "not UTF-8", "med inventory"},
    {"civic_value_control", "configure port ge1 location civic US city \"a\x1b[2J\"", "a\x1b[2J", "control character", "civic"},
    {"inventory_two_words", "configure med inventory model Big Box", "Box", "quote a text", "med inventory"},
    {"proprietary_key", "configure proprietary serial-number 1", "serial-number", "not a key", "proprietary KEY"},
    {"clear_what", "clear everything", "everything", "neighbors or statistics", "clear neighbors"},
    {"clear_neighbors_port", "clear neighbors ge77", "ge77", "no such port", "clear neighbors PORTS"},
    {"clear_statistics_extra", "clear statistics now", "now", "nothing may follow", "clear statistics"},
    {"raw_no_code", "raw", "", "the command code is missing", "usage: raw"},
    {"raw_bad_option", "raw 0x5001 --u64 0=1", "--u64", "unknown option", "usage: raw"},
    {"raw_u8_range", "raw 0x5001 --u8 0=256", "0=256", "from 0 to 255", "usage: raw"},
    {"raw_off_range", "raw 0x5001 --u8 3844=1", "3844=1", "OFF from 0 to 3843", "usage: raw"},
    {"raw_u32_past_end", "raw 0x5001 --u32 3842=1", "3842=1", "past the end", "usage: raw"},
    {"raw_hex_odd", "raw 0x5001 --hex 0=abc", "0=abc", "even number", "usage: raw"},
    {"raw_str_past_end", "raw 0x5001 --str 3843=a", "3843=a", "past the end", "usage: raw"},
    {"raw_no_value", "raw 0x5001 --u8", "", "OFF=VALUE after --u8 is missing", "usage: raw"},
    {"unclosed_quote", "configure med inventory model \"Big Box", "", "quote is not closed", ""},
    {"system_field", "configure system hostname x", "hostname", "name, description", "usage: configure system"},
    {"system_no_text", "configure system name", "", "the text (or default) is missing", "usage: configure system"},
    {"system_two_words", "configure system name big box", "box", "quote a text", "usage: configure system"},
    {"system_empty", "configure system location ''", "", "an empty text", "usage: configure system"},
    {"system_control", "configure system name \"a\tb\"", "a\tb", "control character", "usage: configure system"},
    {"system_ipv6", "configure system mgmt-address 2001:db8::1", "2001:db8::1", "not an IPv4", "usage: configure system"},
    {"system_short_ip", "configure system mgmt-address 10.1", "10.1", "not an IPv4", "usage: configure system"},
    {"no_other", "no configure lldp", "lldp", "no configure system FIELD", ""},
    {"no_alone", "no", "", "configure system FIELD is missing", ""},
    {"no_with_value", "no configure system name x", "x", "nothing follows", "usage: no configure system"},
};

class BadLineTest : public ParseTest<BadCase> {};

TEST_P(BadLineTest, IsRefusedNamingTheWord)
{
    const BadCase& c = GetParam();
    ASSERT_FALSE(parse());
    EXPECT_TRUE(r_.requests.empty());
    EXPECT_EQ(e_.word, c.word);
    EXPECT_NE(e_.message.find(c.message), std::string::npos) << e_.message;
    if (*c.word) {
        EXPECT_NE(e_.message.find(std::string("\"") + c.word + "\""), std::string::npos) << e_.message;
    }
    EXPECT_NE(e_.usage.find(c.usage), std::string::npos) << e_.usage;
}

INSTANTIATE_TEST_SUITE_P(Lines, BadLineTest, ::testing::ValuesIn(kBad),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// configure system: a change of the daemon's system information, not a multiplexer command
// ---------------------------------------------------------------------------------------------
TEST(System, LinesBecomeSystemChangesThatFormatBack)
{
    const std::string long_text(255, 'x');
    struct Case {
        std::string line;
        SystemField field;
        bool set;
        std::string text;
    } cases[] = {
        {"configure system name core-sw1", SystemField::kName, true, "core-sw1"},
        {"configure system description \"Rack 4, row B\"", SystemField::kDescription, true, "Rack 4, row B"},
        {"configure system location 'Bldg 2 # floor 3'", SystemField::kLocation, true, "Bldg 2 # floor 3"},
        {"configure system mgmt-address 192.0.2.7", SystemField::kMgmtAddress, true, "192.0.2.7"},
        {"configure system name " + long_text, SystemField::kName, true, long_text},
        {"configure system name default", SystemField::kName, false, ""},
        {"configure system mgmt-address default", SystemField::kMgmtAddress, false, ""},
        {"no configure system location", SystemField::kLocation, false, ""},
        {"conf sys desc default", SystemField::kDescription, false, ""},
        {"no conf sys mgmt-address", SystemField::kMgmtAddress, false, ""},
        {"configure system name host # a comment", SystemField::kName, true, "host"},
    };
    PortTable ports = make_ports();
    for (const auto& c : cases) {
        ParseResult r;
        ParseError e;
        ASSERT_TRUE(parse_line(c.line, ports, r, e)) << c.line << ": " << e.message;
        ASSERT_EQ(r.requests.size(), 1u) << c.line;
        const Request& q = r.requests[0];
        EXPECT_EQ(q.kind, RequestKind::kSystem) << c.line;
        EXPECT_EQ(q.field, c.field) << c.line;
        EXPECT_EQ(q.set, c.set) << c.line;
        EXPECT_EQ(q.text, c.text) << c.line;
        EXPECT_EQ(q.code, 0u) << c.line;
        // Its words parse back to the same change.
        const std::string back_line = format_request(q, ports);
        ParseResult back;
        ASSERT_TRUE(parse_line(back_line, ports, back, e)) << back_line << ": " << e.message;
        ASSERT_EQ(back.requests.size(), 1u) << back_line;
        EXPECT_EQ(back.requests[0].kind, RequestKind::kSystem) << back_line;
        EXPECT_EQ(back.requests[0].field, c.field) << back_line;
        EXPECT_EQ(back.requests[0].set, c.set) << back_line;
        EXPECT_EQ(back.requests[0].text, c.text) << back_line;
    }
    // 256 octets no TLV carries.
    ParseResult r;
    ParseError e;
    EXPECT_FALSE(parse_line("configure system name " + long_text + "x", ports, r, e));
    EXPECT_NE(e.message.find("longer than 255"), std::string::npos) << e.message;
}

TEST(System, StartupFileKeepsSystemLinesInOrderBesideCommands)
{
    std::vector<FileRequest> out;
    std::string err;
    ASSERT_TRUE(parse_text("configure lldp off\nconfigure system name sw\n\nno configure system location\n", "s.conf",
                           make_ports(), out, err))
        << err;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].request.kind, RequestKind::kCommand);
    EXPECT_EQ(out[1].line, 2u);
    EXPECT_EQ(out[1].request.kind, RequestKind::kSystem);
    EXPECT_EQ(out[1].request.text, "sw");
    EXPECT_EQ(out[2].line, 4u);
    EXPECT_FALSE(out[2].request.set);
    EXPECT_FALSE(parse_text("configure system mgmt-address 300.1.1.1\n", "s.conf", make_ports(), out, err));
    EXPECT_EQ(err.rfind("s.conf:1: ", 0), 0u) << err;
}

// ---------------------------------------------------------------------------------------------
// Ports, lists, words
// ---------------------------------------------------------------------------------------------
TEST(Ports, NamesNumbersRangesAndAll)
{
    PortTable t = make_ports();
    std::vector<uint32_t> p;
    ParseError e;
    ASSERT_TRUE(parse_ports("ge3,0-1,ge1", t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{0, 1, 2}));
    // all: the twenty non-trunk ports only.
    ASSERT_TRUE(parse_ports("all", t, p, e));
    ASSERT_EQ(p.size(), 20u);
    EXPECT_EQ(p.back(), 19u);
    ASSERT_TRUE(parse_ports("27", t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{27}));
}

TEST(Ports, NameWinsOverNumberAndWholeNameWinsOverList)
{
    // Port 0 is called "5": the word 5 is that port; "a,b" is one port's name.
    PortTable t({"5", "a,b", "x", "y", "z", "w"});
    std::vector<uint32_t> p;
    ParseError e;
    ASSERT_TRUE(parse_ports("5", t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{0}));
    ASSERT_TRUE(parse_ports("a,b", t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{1}));
    ASSERT_TRUE(parse_ports("x,3", t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{2, 3}));
}

TEST(Ports, AnUnnamedPortWhoseNumberIsAnotherPortsNameIsWrittenAsARange)
{
    // Port 0 is called "2"; port 2 has no name: "2" is port 0, so port 2 is written "2-2".
    PortTable t({"2", "a", "", "b", "c", "d", "e", "f", "g", "h"});
    EXPECT_EQ(t.name(0), "2");
    EXPECT_EQ(t.name(2), "2-2");
    std::vector<uint32_t> p;
    ParseError e;
    ASSERT_TRUE(parse_ports(t.name(2), t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{2}));
    ASSERT_TRUE(parse_ports(t.name(0), t, p, e));
    EXPECT_EQ(p, (std::vector<uint32_t>{0}));
    // The command written for port 2 reads back as port 2.
    ParseResult r;
    ASSERT_TRUE(parse_line("configure port 2-2 mode rx", t, r, e)) << e.message;
    ParseResult back;
    ASSERT_TRUE(parse_line(format_request(r.requests.at(0), t), t, back, e)) << e.message;
    EXPECT_EQ(back.requests.at(0).block, r.requests.at(0).block);
}

TEST(Ports, AllOnASwitchWithOnlyTrunksIsRefused)
{
    PortTable t(std::vector<std::string>(8, ""));
    std::vector<uint32_t> p;
    ParseError e;
    EXPECT_FALSE(parse_ports("all", t, p, e));
    EXPECT_NE(e.message.find("no ports"), std::string::npos);
    // Unnamed ports go by their numbers.
    EXPECT_EQ(t.name(3), "3");
    EXPECT_TRUE(parse_ports("3", t, p, e));
}

TEST(Words, SplitQuotesAndComments)
{
    std::vector<std::string> w;
    ParseError e;
    ASSERT_TRUE(split_line("  configure  med inventory model \"Big \\\"Box\\\"\" 'a b'", w, e));
    EXPECT_EQ(w, (std::vector<std::string>{"configure", "med", "inventory", "model", "Big \"Box\"", "a b"}));
    ASSERT_TRUE(split_line("\t# anything \"unclosed", w, e));
    EXPECT_TRUE(w.empty());
    // A comment at the end of a line; a '#' inside a word or quotes is text.
    ASSERT_TRUE(split_line("configure lldp tx-interval 10   # faster \"than default", w, e));
    EXPECT_EQ(w, (std::vector<std::string>{"configure", "lldp", "tx-interval", "10"}));
    ASSERT_TRUE(split_line("configure med inventory model a#b#", w, e));
    EXPECT_EQ(w.back(), "a#b#");
    ASSERT_TRUE(split_line("configure med inventory model \"# 1\" #c", w, e));
    EXPECT_EQ(w.back(), "# 1");
    // An empty quoted word is a word.
    ASSERT_TRUE(split_line("configure proprietary model \"\"", w, e));
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[3], "");
    // Quoting gives every word back.
    for (const std::string s : {"plain", "two words", "q\"uote", "back\\slash", "#hash", "", "it's"}) {
        ASSERT_TRUE(split_line("x " + quote_word(s), w, e));
        ASSERT_EQ(w.size(), 2u) << s;
        EXPECT_EQ(w[1], s);
    }
}

TEST(Words, NumberListsRoundTrip)
{
    std::vector<uint32_t> v;
    ASSERT_TRUE(parse_number_list("20,1,10-12,11", 1, 4094, v));
    EXPECT_EQ(v, (std::vector<uint32_t>{1, 10, 11, 12, 20}));
    EXPECT_EQ(format_number_list(v), "1,10-12,20");
    EXPECT_EQ(format_number_list({1, 2}), "1,2");
    EXPECT_EQ(format_number_list({}), "");
    for (const char* bad : {"", ",", "1,", "1-", "-1", "3-1", "1--2", "0x", "99999999999999999999999"})
        EXPECT_FALSE(parse_number_list(bad, 0, 4094, v)) << bad;
}

TEST(Help, AnywhereOnTheLineGivesTheCommandsHelp)
{
    PortTable t = make_ports();
    ParseResult r;
    ParseError e;
    ASSERT_TRUE(parse_line("configure port ge1 --help", t, r, e));
    EXPECT_EQ(r.kind, LineKind::kHelp);
    EXPECT_TRUE(r.requests.empty());
    EXPECT_NE(r.usage.find("usage: configure port PORTS"), std::string::npos);
    ASSERT_TRUE(parse_line("help configure med policy", t, r, e));
    EXPECT_NE(r.usage.find("usage: configure med policy SLOT"), std::string::npos);
    ASSERT_TRUE(parse_line("--help", t, r, e));
    EXPECT_EQ(r.usage, overview());
    EXPECT_NE(help_text({"show", "neighbors"}).find("--detail"), std::string::npos);
}

// The man page's source, "" when it is not found. groff writes a hyphen as "\-" where it may not
// break; those are plain hyphens here.
std::string man_page()
{
    std::ifstream in(L2G_CLI_SOURCE_DIR "/man/l2g-lldpctl.8");
    if (!in)
        return "";
    std::stringstream ss;
    ss << in.rdbuf();
    std::string man = ss.str();
    for (size_t k; (k = man.find("\\-")) != std::string::npos;)
        man.erase(k, 1);
    return man;
}

// The man page and the built-in help name every word of the language.
TEST(Help, ManPageAndHelpNameEveryKeyword)
{
    const std::string man = man_page();
    ASSERT_FALSE(man.empty()) << "man page not found";
    const char* keywords[] = {
        "tx-interval", "hold-multiplier", "reinit-delay", "tx-delay", "disable-action", "flood-untagged",
        "mode", "tlvs", "pvid-tlv", "vlan-names", "med-tlvs", "med-policies", "location", "coordinate", "civic",
        "elin", "fast-start-count", "auto-voice-policy", "policy", "inventory", "proprietary", "clear neighbors",
        "clear statistics", "raw", "show neighbors", "show local", "show statistics", "show port", "show config",
        "show overload", "show mismatches", "update", "show change-time", "show running-config", "watch", "serial-number", "url-prefix",
        "device-mac", "asset-id", "max-frame-size", "mgmt-addr", "network-policy", "ext-power", "video-signaling",
        "configure system", "mgmt-address", "no configure system",
    };
    std::string help = overview();
    std::vector<std::string> w;
    ParseError e;
    for (const char* t : {"configure lldp", "configure port", "configure med", "configure med policy",
                          "configure med inventory", "configure proprietary", "configure system", "clear neighbors",
                          "clear statistics", "raw"}) {
        split_line(t, w, e);
        help += help_text(w);
    }
    for (const char* k : keywords) {
        EXPECT_NE(man.find(k), std::string::npos) << "man page lacks " << k;
        EXPECT_NE(help.find(k), std::string::npos) << "help lacks " << k;
    }
}

// Every name get takes is in its help and in the man page, and names one read code once.
TEST(Help, ManPageAndHelpNameEveryReadCommand)
{
    const std::string man = man_page();
    ASSERT_FALSE(man.empty()) << "man page not found";
    const std::string help = help_text({"get"});
    ASSERT_NE(help.find("usage: get NAME"), std::string::npos) << help;
    EXPECT_NE(overview().find("get NAME"), std::string::npos);
    std::set<uint32_t> codes;
    for (const auto& c : kReadCommands) {
        EXPECT_TRUE(codes.insert(c.code).second) << c.name;
        EXPECT_NE(help.find(std::string("\n  ") + c.name + " "), std::string::npos) << "help lacks " << c.name;
        const std::string entry = c.target == ReadTarget::kAgent ? std::string(".B get ") + c.name + "\n"
                                                                 : std::string(".BI \"get ") + c.name + " \"";
        EXPECT_NE(man.find(entry), std::string::npos) << "man page lacks " << entry;
    }
    EXPECT_EQ(codes.size(), 22u);
}

// ---------------------------------------------------------------------------------------------
// A startup file
// ---------------------------------------------------------------------------------------------
TEST(File, LinesInOrderWithTheirNumbers)
{
    PortTable t = make_ports();
    std::vector<FileRequest> out;
    std::string err;
    ASSERT_TRUE(parse_text("# startup\r\nconfigure port ge1,ge2 mode rxtx\r\n\nconfigure lldp on", "/etc/x.conf", t,
                           out, err))
        << err;
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].line, 2u);
    EXPECT_EQ(out[1].line, 2u);
    EXPECT_EQ(out[2].line, 4u);
    EXPECT_EQ(out[2].request.code, 0x5001u);
}

TEST(File, ABadLineIsReportedWithPathAndLineAndNothingComesBack)
{
    PortTable t = make_ports();
    std::vector<FileRequest> out;
    std::string err;
    EXPECT_FALSE(parse_text("configure lldp on\n\nconfigure port ge9 mode sideways\n", "/etc/l2g.conf", t, out, err));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(err.rfind("/etc/l2g.conf:3: \"sideways\"", 0), 0u) << err;
    EXPECT_FALSE(parse_text("configure lldp on\nconfigure lldp --help\n", "f", t, out, err));
    EXPECT_EQ(err.rfind("f:2: ", 0), 0u) << err;
    EXPECT_FALSE(parse_text(std::string("configure lldp on\0x", 19), "f", t, out, err));
    EXPECT_EQ(err, "f:1: the line holds a NUL character");
}

TEST(File, TooManyCommandsAreRefusedAtTheLineThatPassesTheLimit)
{
    PortTable t = make_ports();
    std::string text;
    // 20 requests a line: line 820 brings the count from 16380 to 16400.
    for (int k = 0; k < 1000; ++k)
        text += "configure port all pvid-tlv on\n";
    std::vector<FileRequest> out;
    std::string err;
    EXPECT_FALSE(parse_text(text, "big.conf", t, out, err));
    EXPECT_EQ(err, "big.conf:820: the file asks for more than 16384 commands");
    EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------------------------
// Civic address encoding
// ---------------------------------------------------------------------------------------------
TEST(Civic, EncodesAndDecodesAndKeepsTheLimits)
{
    CivicAddress a;
    a.what = 2;
    a.country = "us";
    a.elements = {{3, "Sunnyvale"}, {34, "Main"}, {19, "100"}};
    uint8_t buf[160];
    size_t len = 0;
    std::string err;
    ASSERT_TRUE(civic_encode(a, buf, sizeof buf, len, err)) << err;
    ASSERT_EQ(len, 4u + 11 + 6 + 5);
    EXPECT_EQ(buf[0], len - 1);
    EXPECT_EQ(buf[2], 'U');   // the country code in capitals
    CivicAddress b;
    ASSERT_TRUE(civic_decode(buf, len, b));
    EXPECT_EQ(b.country, "US");
    ASSERT_EQ(b.elements.size(), 3u);
    EXPECT_EQ(b.elements[1].type, 34);
    EXPECT_EQ(b.elements[1].value, "Main");

    // 160 octets fit exactly; 161 do not.
    a.elements = {{22, std::string(154, 'x')}};
    ASSERT_TRUE(civic_encode(a, buf, sizeof buf, len, err));
    EXPECT_EQ(len, 160u);
    a.elements = {{22, std::string(155, 'x')}};
    EXPECT_FALSE(civic_encode(a, buf, sizeof buf, len, err));
    EXPECT_NE(err.find("161 octets"), std::string::npos) << err;

    // Lengths that disagree are not one LCI.
    EXPECT_FALSE(civic_decode(buf, 3, b));
    const uint8_t bad_total[] = {9, 2, 'U', 'S', 3, 1, 'x'};
    EXPECT_FALSE(civic_decode(bad_total, sizeof bad_total, b));
    const uint8_t bad_element[] = {6, 2, 'U', 'S', 3, 2, 'x'};
    EXPECT_FALSE(civic_decode(bad_element, sizeof bad_element, b));
    EXPECT_EQ(civic_type_find("floor"), 27);
    EXPECT_EQ(civic_type_find("0x80"), 128);
    EXPECT_FALSE(civic_type_find("256"));
}

TEST(Format, RequestsWithoutWordsBecomeRawLinesThatParseBack)
{
    PortTable t = make_ports();
    // A TLV flag of 2 counts as cleared in the agent; words would lose it, so it stays raw.
    Request r;
    r.code = SKI_LLDP_PORT_TLV_SEL_SET;
    r.block[0] = 1;
    r.block[4] = 2;
    r.block[11] = 1;
    const std::string line = format_request(r, t);
    EXPECT_EQ(line, "raw 0x5008 --hex 0=01 --hex 4=02 --hex 11=01");
    ParseResult back;
    ParseError e;
    ASSERT_TRUE(parse_line(line, t, back, e)) << e.message;
    EXPECT_EQ(back.requests.at(0).block, r.block);
    // A port number beyond the table has no name; it must not turn into another port.
    Request m;
    m.code = SKI_LLDP_PORT_SET;
    m.block[0] = 3;
    m.block[4] = 40;
    EXPECT_EQ(format_request(m, t).rfind("raw 0x5002", 0), 0u);
}


// ---------------------------------------------------------------------------------------------
// Lines put together at random from the language's own words, numbers and junk: the parser
// never fails other than by a ParseError, and whatever it accepts words back to the same octets.
// ---------------------------------------------------------------------------------------------
TEST(Random, AcceptedLinesWordBackToTheSameOctets)
{
    PortTable t = make_ports();
    const std::vector<std::string> vocab = {
        "configure", "lldp", "port", "med", "proprietary", "clear", "neighbors", "statistics", "on", "off",
        "tx-interval", "hold-multiplier", "reinit-delay", "tx-delay", "disable-action", "filter", "flood",
        "mode", "rx", "tx", "rxtx", "disabled", "tlvs", "all", "none", "basic", "dot3", "sys-name,mgmt-addr",
        "pvid-tlv", "vlan-names", "1,10-20", "4094", "med-tlvs", "network-policy,location", "med-policies",
        "0,31", "location", "coordinate", "00112233445566778899aabbccddeeff", "civic", "what", "US", "city",
        "\"Main St\"", "floor", "elin", "1234567890", "0x0102", "fast-start-count", "auto-voice-policy",
        "policy", "application", "voice", "vlan", "priority", "dscp", "tagged", "untagged", "inventory",
        "model", "serial-number", "url-prefix", "ge1", "ge20", "lag8", "0-3", "ge1,ge2", "0", "7", "63",
        "255", "256", "65535", "0x10", "-1", "x", "\"\"", "#", "'", "\\"};
    // Heads that reach each branch, then words at random.
    const std::vector<std::string> heads = {
        "configure lldp", "configure port ge1", "configure port 0-3,lag2", "configure port all", "configure med",
        "configure med policy 4", "configure med inventory model", "configure proprietary device-mac",
        "configure port ge2 location", "configure port ge3 location civic DE", "clear neighbors", "clear", "raw 0x5001",
    };
    std::mt19937 rng(20261222);
    int accepted = 0;
    for (int n = 0; n < 40000; ++n) {
        std::string line = rng() % 10 == 0 ? "" : heads[rng() % heads.size()] + " ";
        const int words = 1 + int(rng() % 5);
        for (int k = 0; k < words; ++k) {
            if (rng() % 30 == 0)
                line += std::string(1, char(rng() % 256));
            else
                line += vocab[rng() % vocab.size()];
            line += ' ';
        }
        // Raw lines may set octets their command does not read; the words drop those.
        const bool raw = line.rfind("raw", 0) == 0;
        ParseResult r;
        ParseError e;
        if (!parse_line(line, t, r, e)) {
            EXPECT_FALSE(e.message.empty()) << line;
            EXPECT_TRUE(r.requests.empty()) << line;
            continue;
        }
        ++accepted;
        for (const auto& q : r.requests) {
            if (raw)
                continue;
            const std::string back_line = format_request(q, t);
            ParseResult back;
            ASSERT_TRUE(parse_line(back_line, t, back, e)) << line << " -> " << back_line << ": " << e.message;
            ASSERT_EQ(back.requests.size(), 1u) << back_line;
            EXPECT_EQ(back.requests[0].code, q.code) << line << " -> " << back_line;
            EXPECT_EQ(back.requests[0].block, q.block) << line << " -> " << back_line;
        }
    }
    EXPECT_GT(accepted, 1000) << "the generator hardly reaches the commands";
}

}  // namespace
