// Golden comparison of l2g-lldpctl: the fixed switch of tests/support/golden.h, configured by
// command lines through the real multiplexer, with its neighbors; the text, JSON and key-value
// output of every show command (and of every get) is compared with
// tests/fixtures/golden/show_{text,json,keyvalue}.txt. The virtual clock makes the ages and the
// change time fixed; nothing is masked.
//
// L2G_GOLDEN_UPDATE=1 ./cli_test_golden_show rewrites the files instead of comparing (review
// the diff).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "cli/tests/mux_transport.h"
#include "cmdlang/cmdlang.h"
#include "support/golden.h"

using namespace l2g;

namespace {

const char* const kConfiguration[] = {
    "configure lldp on tx-interval 20 hold-multiplier 3 reinit-delay 3 tx-delay 1 disable-action flood",
    "configure med fast-start-count 3 auto-voice-policy on",
    "configure med policy 0 application voice vlan 20 priority 5 dscp 46 tagged",
    "configure med policy 1 application voice-signaling vlan 20 priority 4 dscp 24 tagged",
    "configure med policy 5 application streaming-video vlan 30 priority 3 dscp 34 untagged",
    "configure port ge1,ge2,ge3,ge4 mode rxtx",
    "configure port ge5 mode tx",
    "configure port ge1 tlvs all pvid-tlv on vlan-names 20,30 med on med-tlvs all med-policies 0,1,5 "
    "location coordinate 51585f666d747b828990979ea5acb3ba",
    "configure port ge2 tlvs port-desc,sys-name,sys-capa,mac-phy,max-frame-size med on med-tlvs location,inventory "
    "location civic US state TX city Austin number 100",
    "configure port ge3 tlvs all pvid-tlv on vlan-names 20 med on med-tlvs all med-policies 0,1 location elin 5125550100",
    "configure port ge4 tlvs all",
    "configure med inventory hardware-revision \"HW 2.1\"",
    "configure med inventory firmware-revision \"FW 7.0.3\"",
    "configure med inventory software-revision \"SW 7.0.3-g\"",
    "configure med inventory serial-number SN-GOLD-0001",
    "configure med inventory manufacturer maker",
    "configure med inventory model GS-28P",
    "configure med inventory asset-id \"asset 42\"",
    "configure proprietary model GS-28P",
    "configure proprietary firmware-revision 7.0.3",
    "configure proprietary device-mac 02:00:00:00:00:01",
    "configure proprietary url-prefix http://golden.example/",
};

const char* const kReads[] = {
    "show neighbors",
    "show neighbors --detail",
    "show neighbors ge1 ge3 ge5",
    "show local",
    "show local ge2 lag1",
    "show statistics",
    "show statistics ge3 ge5",
    "show port",
    "show port ge1 ge9",
    "show config",
    "show overload ge1 ge2 ge3 ge4 ge5",
    "show change-time",
    "show running-config",
    "get enable",
    "get disable-action",
    "get tx-delay",
    "get fast-start-count",
    "get auto-voice-policy",
    "get statistics",
    "get change-time",
    "get med-policy 0,1,5,31",
    "get port-mode ge1,ge2,ge3,ge4,ge5,ge10",
    "get tlv-select ge1,ge2,ge3",
    "get pvid-tlv ge1,ge3",
    "get vlan-mask ge1,ge3",
    "get med-enable ge1,ge2,ge3",
    "get med-tlv-select ge1,ge2,ge3",
    "get med-policy-bind ge1,ge3",
    "get med-location ge1,ge2,ge3",
    "get port-entry ge1,ge5",
    "get local ge1,ge3",
    "get med-local ge1,ge3",
    "get neighbor ge1,ge3,ge4,ge5",
    "get med-neighbor ge2,ge3,ge5",
    "get overload ge1,ge5",
};

class GoldenShow : public SimFixture {
protected:
    int run(const std::string& line, ctl::Format f, std::string& out, std::string& err)
    {
        std::vector<std::string> words;
        cmdlang::ParseError e;
        EXPECT_TRUE(cmdlang::split_line(line, words, e)) << line;
        std::ostringstream o, r;
        ctl::Ctl c(mux_, f, o, r);
        const int rc = c.run(words);
        out = o.str();
        err = r.str();
        return rc;
    }
    cli_test::MuxTransport mux_;
};

TEST_F(GoldenShow, EveryShowInEveryFormat)
{
    golden_model(sim_);
    ASSERT_EQ(load(), 0);
    std::string out, err;
    for (const char* line : kConfiguration)
        ASSERT_EQ(run(line, ctl::Format::kText, out, err), ctl::kExitOk) << line << "\n" << err;
    golden_neighbors(sim_);
    ASSERT_TRUE(sim_.advance_seconds(25));
    // The daemon's neighbor ages: each neighbor known since it first came.
    for (uint32_t p : {kGoldenCableA, kGoldenCableB, kGoldenPoe, kGoldenTrunk})
        mux_.ages[p] = 25;

    const std::pair<ctl::Format, const char*> formats[] = {
        {ctl::Format::kText, "show_text.txt"}, {ctl::Format::kJson, "show_json.txt"}, {ctl::Format::kKeyValue, "show_keyvalue.txt"}};
    for (const auto& [format, file] : formats) {
        std::string all;
        for (const char* line : kReads) {
            const int rc = run(line, format, out, err);
            all += "## " + std::string(line) + " (exit " + std::to_string(rc) + ")\n" + out;
            if (!err.empty())
                all += "## stderr\n" + err;
        }
        golden_check(file, all);
    }
}

}  // namespace
