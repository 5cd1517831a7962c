// The command line: what each form asks for, in order, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"

namespace {

using A = Options::Action;

// One command line and the whole result expected from it. The files and the error are compared in
// every case, so a case that expects an error also requires that no file name is left in the
// result.
struct Case {
    std::vector<std::string> args;
    A action;
    std::vector<std::string> files;
    std::string error;
};

// Arguments take effect from left to right: --help before --bogus gives the help, the other order
// gives the error. A help or version request also drops a file name given earlier. After "--" even
// "--help" is a file name.
const Case kCases[] = {
    {{}, A::Run, {}, ""},
    {{"my.cfg"}, A::Run, {"my.cfg"}, ""},
    {{"--help"}, A::Help, {}, ""},
    {{"-h"}, A::Help, {}, ""},
    {{"my.cfg", "--version"}, A::Version, {}, ""},
    {{"--help", "--bogus"}, A::Help, {}, ""},  // answered in order
    {{"--bogus", "--help"}, A::Error, {}, "unknown option '--bogus'"},
    {{"-x"}, A::Error, {}, "unknown option '-x'"},
    {{"-"}, A::Error, {}, "unknown option '-'"},
    {{"--check-config"}, A::CheckConfig, {}, ""},
    {{"--check-config", "a.cfg"}, A::CheckConfig, {"a.cfg"}, ""},
    {{"a.cfg", "--check-config"}, A::CheckConfig, {"a.cfg"}, ""},
    {{"--check-config=b.cfg"}, A::CheckConfig, {"b.cfg"}, ""},
    {{"--", "-odd.cfg"}, A::Run, {"-odd.cfg"}, ""},
    {{"--", "--help"}, A::Run, {"--help"}, ""},
    {{"a.cfg", "b.cfg"}, A::Error, {}, "more than one configuration file"},
    {{"--check-config", "a.cfg", "b.cfg"}, A::Error, {}, "more than one configuration file"},
};

TEST(Options, EachForm) {
    for (const Case& c : kCases) {
        std::string shown;
        // The cases share one test, so the joined arguments are what tells a failing case from the
        // others.
        for (const std::string& a : c.args) shown += " " + a;
        const Options o = parse_options(c.args);
        EXPECT_EQ(o.action, c.action) << "zidez" << shown;
        EXPECT_EQ(o.files, c.files) << "zidez" << shown;
        EXPECT_EQ(o.error, c.error) << "zidez" << shown;
    }
}

// The help text names every environment variable zidez reads and the
// exit statuses it can end with.
TEST(Options, HelpNamesTheEnvironmentAndExitStatuses) {
    const std::string help = OPTIONS_HELP;
    for (const char* word :
         {"NO_COLOR", "NO_MOUSE", "VISUAL", "EDITOR", "SHELL", "ZIDEZ_MACHINE_ID", "XDG_CONFIG_HOME",
          "--check-config", "Exit status", "  2 ", "  100 ", "ZIDEZ.CFG", "Alt+D"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(help.rfind(OPTIONS_USAGE, 0), 0u) << "the help starts with the usage";
}

}  // namespace
