// Telling a program that cannot be run from one that ran: the program word
// of a command line, and whether that program is found and executable,
// named by path or along PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/process.h"
#include "support/test_support.h"

namespace {

TEST(ProgramState, CommandWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"EDLIN 'my file.pld'", "EDLIN"},
        {"  vi -n x", "vi"},
        {"'/opt/my shell/bash'", "/opt/my shell/bash"},
        {"'it'\\''s' x", "it's"},  // as shell_quote writes a quote
        {"KESL -ab P16L8 TEST", "KESL"},
        {"", ""},
        {"'unclosed", ""},
    };
    for (const auto& [line, word] : cases) EXPECT_EQ(plat::command_word(line), word) << line;
    for (const char* path : {"/odd dir/it's", "plain", "a\\b;c"})
        EXPECT_EQ(plat::command_word(plat::shell_quote(path) + " arg"), path);
}

TEST(ProgramState, FoundByPathOrAlongPath) {
    zt::TempDir dir;
    const std::string runnable = dir.file("bin/tool", "#!/bin/sh\n");
    ::chmod(runnable.c_str(), 0755);
    const std::string plain = dir.file("bin/plain", "text\n");
    ::chmod(plain.c_str(), 0644);
    dir.dir("bin/adir");
    const std::string later = dir.file("later/plain", "#!/bin/sh\n");
    ::chmod(later.c_str(), 0755);
    const char* saved = std::getenv("PATH");
    const std::string saved_path = saved ? saved : "";
    ::setenv("PATH", (dir.path + "/bin:" + dir.path + "/none").c_str(), 1);
    using S = plat::ProgramState;
    EXPECT_EQ(plat::program_state("tool"), S::Runnable);
    EXPECT_EQ(plat::program_state("plain"), S::NotExecutable);
    EXPECT_EQ(plat::program_state("adir"), S::NotExecutable);
    EXPECT_EQ(plat::program_state("missing"), S::Missing);
    EXPECT_EQ(plat::program_state(runnable), S::Runnable);
    EXPECT_EQ(plat::program_state(plain), S::NotExecutable);
    EXPECT_EQ(plat::program_state(dir.path + "/bin/missing"), S::Missing);
    EXPECT_EQ(plat::program_state(""), S::Missing);
    // A runnable one later on PATH wins over a plain file before it.
    ::setenv("PATH", (dir.path + "/bin:" + dir.path + "/later").c_str(), 1);
    EXPECT_EQ(plat::program_state("plain"), S::Runnable);
    ::setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
