// SNMP is a module the daemon loads for --agentx only: the program itself needs none of
// net-snmp's libraries, and a missing or wrong module stops the start with a message that names
// it. (The module at work: tests/integration/snmp_netns.sh.)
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

TEST(SnmpModule, ProgramLinksNoSnmpLibraryAndTheModuleDoes)
{
    const auto program = needed(L2G_LLDPD_PATH);
    ASSERT_FALSE(program.empty()) << "readelf -d " << L2G_LLDPD_PATH << " named no library";
    EXPECT_FALSE(names(program, "netsnmp")) << "l2g-lldpd links net-snmp";
    EXPECT_TRUE(names(program, "libsystemd")) << "the readiness notice comes from libsystemd";
    const std::string module =
        (fs::path(L2G_LLDPD_PATH).parent_path() / L2G_SNMP_MODULE_FROM_PROGRAM).lexically_normal().string();
    const auto mod = needed(module);
    ASSERT_FALSE(mod.empty()) << module << " is missing or names no library";
    EXPECT_TRUE(names(mod, "libnetsnmpagent"));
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
        module_ = (program_.parent_path() / L2G_SNMP_MODULE_FROM_PROGRAM).lexically_normal();
        fs::create_directories(module_.parent_path());
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the copy with --agentx; its exit status and standard error. A platform file that does
    // not exist stops any start that got past the module, before the daemon touches a network
    // interface.
    int run(std::string& err)
    {
        const std::string errfile = (root_ / "stderr").string();
        const std::string cmd = "'" + program_.string() + "' --foreground --agentx '" + (root_ / "agentx").string() +
                                "' --socket '" + (root_ / "s.sock").string() + "' --platform '" +
                                (root_ / "no-such-platform.toml").string() + "' 2>'" + errfile + "' >/dev/null";
        int st = std::system(cmd.c_str());
        std::ifstream f(errfile);
        err.assign(std::istreambuf_iterator<char>(f), {});
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    fs::path root_, program_, module_;
};

TEST_F(ModuleAtStart, WrongOrMissingModuleStopsTheStartWithItsPath)
{
    struct Case {
        const char* name;
        const char* install;   // what lies at the module's path: "" nothing, "text", "library"
        const char* expected;
    };
    const Case cases[] = {
        {"missing", "", "--agentx needs the SNMP module "},
        {"not a library", "text", "--agentx: cannot load the SNMP module: "},
        {"another library", "library", " is not an SNMP module of l2g-lldpd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(module_);
        if (std::string(c.install) == "text")
            std::ofstream(module_) << "not a shared object\n";
        if (std::string(c.install) == "library") {
            // A real shared object without the module's entry points: one the program loads anyway.
            fs::path lib;
            for (const char* dir : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib"})
                if (fs::exists(fs::path(dir) / "libmnl.so.0"))
                    lib = fs::path(dir) / "libmnl.so.0";
            ASSERT_FALSE(lib.empty()) << "libmnl.so.0 not found";
            fs::copy_file(lib, module_);
        }
        std::string err;
        EXPECT_EQ(run(err), 1) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_NE(err.find(module_.string()), std::string::npos) << "the message names the file:\n" << err;
        EXPECT_EQ(err.find("no-such-platform"), std::string::npos) << "got past the module:\n" << err;
    }
}

}  // namespace
