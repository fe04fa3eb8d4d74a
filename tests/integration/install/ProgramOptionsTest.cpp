// Every program answers --help and --version the GNU way: on stdout, with exit code 0.

#include "ProgramRun.h"
#include "ZonariVersion.h"
#include "support/DataPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(ProgramOptions, HelpAndVersionOfEveryProgram) {
    struct TCase {
        const char* Program;
        const char* UsageWord; // a word its usage text holds
    };
    const TCase cases[] = {
        {"zonari", "--demo"},
        {"zonari-cli", "--capture"}, // the monitor's option: the usage names every command
        {"velta-sim", "--pty"},
        {"zonari-storage", "pack"},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    int ran = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program);
        const fs::path program = BinFolder() / c.Program;
        if (!fs::exists(program)) {
            continue; // the sanitizer build leaves the programs in app/ out
        }
        ++ran;
        const TProgramRun help = RunProgram(program.string(), {"--help"}, env, 30000);
        EXPECT_EQ(help.Exit, 0) << help.Err;
        EXPECT_NE(help.Out.find(c.UsageWord), std::string::npos) << help.Out;
        EXPECT_TRUE(help.Err.empty()) << help.Err;

        const TProgramRun version = RunProgram(program.string(), {"--version"}, env, 30000);
        EXPECT_EQ(version.Exit, 0) << version.Err;
        EXPECT_EQ(version.Out, std::string(c.Program) + " " + ZonariVersion + "\n");
        EXPECT_TRUE(version.Err.empty()) << version.Err;
    }
    EXPECT_GE(ran, 2); // velta-sim and zonari-storage are always built
}

} // namespace
