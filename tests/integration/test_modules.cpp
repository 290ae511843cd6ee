// SNMP and the metrics endpoint are modules the daemon loads for --agentx and --metrics only:
// the program itself needs none of their libraries, and a missing or wrong module stops the
// start with a message that names it. (The modules at work: tests/integration/snmp_netns.sh,
// test_netns_metrics.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The shared libraries an ELF file names (its NEEDED entries).
std::vector<std::string> needed(const std::string& file)
{
    std::vector<std::string> out;
    FILE* p = popen(("readelf -d '" + file + "' 2>/dev/null").c_str(), "r");
    if (p == nullptr)
        return out;
    std::array<char, 512> line{};
    while (fgets(line.data(), line.size(), p) != nullptr) {
        std::string s = line.data();
        auto open = s.find("(NEEDED)");
        auto lb = s.find('[');
        auto rb = s.find(']');
        if (open != std::string::npos && lb != std::string::npos && rb > lb)
            out.push_back(s.substr(lb + 1, rb - lb - 1));
    }
    pclose(p);
    return out;
}

bool names(const std::vector<std::string>& libs, const std::string& part)
{
    for (const auto& l : libs)
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

std::string beside_program(const char* from_program)
{
    return (fs::path(L2G_LLDPD_PATH).parent_path() / from_program).lexically_normal().string();
}

TEST(Modules, ProgramLinksNeitherSnmpNorMetricsLibrariesAndTheModulesDo)
{
    const auto program = needed(L2G_LLDPD_PATH);
    ASSERT_FALSE(program.empty()) << "readelf -d " << L2G_LLDPD_PATH << " named no library";
    for (const char* lib : {"netsnmp", "prometheus", "civetweb"})
        EXPECT_FALSE(names(program, lib)) << "l2g-lldpd links " << lib;
    EXPECT_TRUE(names(program, "libsystemd")) << "the readiness notice comes from libsystemd";
    struct Case {
        const char* from_program;
        std::vector<const char*> libs;
    };
    const Case cases[] = {
        {L2G_SNMP_MODULE_FROM_PROGRAM, {"libnetsnmpagent"}},
        {L2G_METRICS_MODULE_FROM_PROGRAM, {"libprometheus-cpp-core", "libcivetweb"}},
    };
    for (const Case& c : cases) {
        const std::string module = beside_program(c.from_program);
        const auto mod = needed(module);
        ASSERT_FALSE(mod.empty()) << module << " is missing or names no library";
        for (const char* lib : c.libs)
            EXPECT_TRUE(names(mod, lib)) << module << " does not link " << lib;
    }
}

// A copy of the program in a folder of its own, with whatever lies where it looks for the module.
class ModuleAtStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/l2g-snmpmod.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "sbin");
        program_ = root_ / "sbin" / "l2g-lldpd";
        fs::copy_file(L2G_LLDPD_PATH, program_);
        fs::create_directories((program_.parent_path() / L2G_SNMP_MODULE_FROM_PROGRAM).parent_path());
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the copy with `option VALUE`; its exit status and standard error. A platform file that
    // does not exist stops any start that got past the module, before the daemon touches a
    // network interface.
    int run(const std::string& option, const std::string& value, std::string& err)
    {
        const std::string errfile = (root_ / "stderr").string();
        const std::string cmd = "'" + program_.string() + "' --foreground " + option + " '" + value +
                                "' --socket '" + (root_ / "s.sock").string() + "' --platform '" +
                                (root_ / "no-such-platform.toml").string() + "' 2>'" + errfile + "' >/dev/null";
        int st = std::system(cmd.c_str());
        std::ifstream f(errfile);
        err.assign(std::istreambuf_iterator<char>(f), {});
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    fs::path root_, program_;
};

TEST_F(ModuleAtStart, WrongOrMissingModuleStopsTheStartWithItsPath)
{
    struct Option {
        const char* option;
        std::string value;
        const char* from_program;
        const char* what;
    };
    const Option options[] = {
        {"--agentx", (root_ / "agentx").string(), L2G_SNMP_MODULE_FROM_PROGRAM, "SNMP"},
        {"--metrics", "127.0.0.1:0", L2G_METRICS_MODULE_FROM_PROGRAM, "metrics"},
    };
    struct Case {
        const char* name;
        const char* install;   // what lies at the module's path: "" nothing, "text", "library"
        std::string expected;  // after the option and before the module's name
    };
    const Case cases[] = {
        {"missing", "", " needs the "},
        {"not a library", "text", ": cannot load the "},
        {"another library", "library", ": "},
    };
    for (const Option& o : options) {
        const fs::path module = (program_.parent_path() / o.from_program).lexically_normal();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(o.option) + ", " + c.name);
            fs::remove(module);
            if (std::string(c.install) == "text")
                std::ofstream(module) << "not a shared object\n";
            if (std::string(c.install) == "library") {
                // A real shared object without the module's entry points: one the program loads anyway.
                fs::path lib;
                for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib"})
                    if (fs::exists(fs::path(dir) / "libmnl.so.0"))
                        lib = fs::path(dir) / "libmnl.so.0";
                ASSERT_FALSE(lib.empty()) << "libmnl.so.0 not found";
                fs::copy_file(lib, module);
            }
            std::string expected = std::string(o.option) + c.expected;
            expected += std::string(c.install) == "library"
                            ? module.string() + " is not l2g-lldpd's " + o.what + " module"
                            : std::string(c.install) == "text" ? std::string(o.what) + " module: " + module.string()
                                                               : std::string(o.what) + " module " + module.string();
            std::string err;
            EXPECT_EQ(run(o.option, o.value, err), 1) << err;
            EXPECT_NE(err.find(expected), std::string::npos) << "expected: " << expected << "\n" << err;
            EXPECT_EQ(err.find("no-such-platform"), std::string::npos) << "got past the module:\n" << err;
        }
        fs::remove(module);
    }
}

}  // namespace
