// l2g-lldpctl: shows and changes the configuration of l2g-lldpd's LLDP agent.
#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "cmdlang/cmdlang.h"
#include "mgmt/mgmt_proto.h"

namespace {

bool format_of(const std::string& s, l2g::ctl::Format& f)
{
    if (s == "text" || s == "plain")
        f = l2g::ctl::Format::kText;
    else if (s == "json")
        f = l2g::ctl::Format::kJson;
    else if (s == "keyvalue" || s == "kv")
        f = l2g::ctl::Format::kKeyValue;
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Show and change the configuration of the l2g-lldpd LLDP agent.", "l2g-lldpctl"};
    std::string socket_path = l2g::mgmt::kDefaultSocketPath;
    // The systemd unit keeps the socket in its runtime directory.
    constexpr const char* kUnitSocketPath = "/run/l2g-lldpd/l2g-lldpd.sock";
    std::string format_name = "text";
    CLI::Option* socket_opt =
        app.add_option("-s,--socket", socket_path, "the daemon's management socket")->capture_default_str();
    app.add_option("-f,--format", format_name, "output form: text, json or keyvalue")->capture_default_str();
    std::string commands_file;
    app.add_option("-c,--commands", commands_file,
                   "apply the command lines of FILE (- for standard input) one by one, stopping at the first "
                   "that fails");
    app.set_version_flag("--version", std::string("l2g-lldpctl ") + L2G_VERSION);
    app.prefix_command();
    app.footer("\n" + l2g::cmdlang::overview());
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : l2g::ctl::kExitUsage;
    }
    std::vector<std::string> words = app.remaining();
    {
        // "sh nei -f json" as well: the command's words written out (a bad prefix is reported
        // by the command).
        std::vector<std::string> full = words;
        l2g::cmdlang::ParseError ignored;
        if (l2g::cmdlang::expand_keywords(full, ignored))
            words = full;
    }
    // The output form may also follow a read command, where no word can be a text.
    if (!words.empty() && (words[0] == "show" || words[0] == "get" || words[0] == "watch")) {
        for (size_t k = 1; k < words.size();) {
            const std::string& w = words[k];
            if ((w == "-f" || w == "--format") && k + 1 < words.size()) {
                format_name = words[k + 1];
                words.erase(words.begin() + long(k), words.begin() + long(k) + 2);
            } else if (w.rfind("--format=", 0) == 0) {
                format_name = w.substr(9);
                words.erase(words.begin() + long(k));
            } else {
                ++k;
            }
        }
    }
    l2g::ctl::Format format;
    if (!format_of(format_name, format)) {
        std::cerr << "l2g-lldpctl: \"" << format_name << "\": the output form is text, json or keyvalue\n";
        return l2g::ctl::kExitUsage;
    }
    if (words.empty() && commands_file.empty()) {
        std::cerr << app.help();
        return l2g::ctl::kExitUsage;
    }
    if (!words.empty() && !commands_file.empty()) {
        std::cerr << "l2g-lldpctl: -c FILE takes no command on the command line\n";
        return l2g::ctl::kExitUsage;
    }
    struct stat st {};
    if (socket_opt->count() == 0 && stat(socket_path.c_str(), &st) != 0 && stat(kUnitSocketPath, &st) == 0)
        socket_path = kUnitSocketPath;
    auto transport = l2g::ctl::make_socket_transport(socket_path);
    l2g::ctl::Ctl ctl(*transport, format, std::cout, std::cerr);
    ctl.terminal = isatty(STDOUT_FILENO) == 1;
    try {
        int rc = 0;
        if (commands_file == "-") {
            rc = ctl.run_file(std::cin, "-");
        } else if (!commands_file.empty()) {
            std::ifstream in(commands_file);
            if (!in) {
                std::cerr << "l2g-lldpctl: " << commands_file << ": " << std::strerror(errno) << "\n";
                return l2g::ctl::kExitUsage;
            }
            rc = ctl.run_file(in, commands_file);
        } else {
            rc = ctl.run(words);
        }
        std::cout.flush();
        return rc;
    } catch (const std::exception& e) {
        // Nothing is expected to throw but memory exhaustion; say so rather than abort.
        std::cout.flush();
        std::cerr << "l2g-lldpctl: " << e.what() << "\n";
        return l2g::ctl::kExitFailed;
    }
}
