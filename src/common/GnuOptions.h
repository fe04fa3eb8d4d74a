#pragma once
// --help and --version, the same for every program of ours: --help prints the usage on
// stdout, --version prints "<program> <version>"; both end the program with exit code 0.

#include <iosfwd>
#include <optional>
#include <string_view>

// Where the two are looked for: in every argument (up to "--"), or only as the first one,
// for a program whose commands have a --version option of their own.
enum EGnuOptionScope { GOS_AnyArgument, GOS_FirstArgument };

// The exit code when the command line asks for --help or --version (the first of the two
// wins), after printing the answer to `out`; nothing when it asks for neither.
std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, std::ostream& out,
                                    EGnuOptionScope scope = GOS_AnyArgument);

// The same, printing to stdout.
std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage,
                                    EGnuOptionScope scope = GOS_AnyArgument);
