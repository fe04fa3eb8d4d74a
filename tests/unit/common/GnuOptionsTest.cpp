/*
 * Checks AnswerGnuOptions against a table of argument lists. Each case prepends the program name,
 * captures what is printed, and compares both the optional exit code and the text. An empty
 * optional means the options were left to the program and nothing was printed.
 */
#include "common/GnuOptions.h"

#include "ZonariVersion.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(GnuOptions, AnswersTable) {
    struct TCase {
        std::vector<const char*> Args;
        EGnuOptionScope Scope;
        std::optional<int> Exit;
        std::string Out;
    };
    const std::string version = std::string("prog ") + ZonariVersion + "\n";
    // The first recognised option decides, so "--version --help" prints only the version. After
    // "--" nothing counts as an option, and "-help" with one dash is ignored.
    const TCase cases[] = {
        {{}, GOS_AnyArgument, std::nullopt, ""},
        {{"scan", "--serial", "/dev/ttyS0"}, GOS_AnyArgument, std::nullopt, ""},
        {{"--help"}, GOS_AnyArgument, 0, "usage: prog\n"},
        {{"--version"}, GOS_AnyArgument, 0, version},
        {{"scan", "--help"}, GOS_AnyArgument, 0, "usage: prog\n"},
        {{"--version", "--help"}, GOS_AnyArgument, 0, version},
        {{"--", "--help"}, GOS_AnyArgument, std::nullopt, ""},
        {{"-help"}, GOS_AnyArgument, std::nullopt, ""},
        {{"--version"}, GOS_FirstArgument, 0, version},
        // A command's own option of that name is left to the command.
        {{"envelope", "a", "b", "--version", "02.01"}, GOS_FirstArgument, std::nullopt, ""},
    };
    for (const TCase& c : cases) {
        // argv[0] is the program name, so each case's arguments start at index 1, as in a real
        // command line.
        std::vector<const char*> argv{"prog"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        std::ostringstream out;
        const auto exit = AnswerGnuOptions(static_cast<int>(argv.size()), argv.data(), "prog",
                                           "usage: prog", out, c.Scope);
        // The arguments joined with spaces label a failing expectation, so the case can be found.
        std::string line;
        for (const char* a : c.Args) {
            line += std::string(a) + " ";
        }
        EXPECT_EQ(exit, c.Exit) << line;
        EXPECT_EQ(out.str(), c.Out) << line;
    }
}

} // namespace
