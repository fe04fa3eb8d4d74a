#pragma once
// --help and --version, the same for every program of ours: --help prints the usage on
// stdout, --version prints "<program> <version>"; both end the program with exit code 0.

#include <iosfwd>
#include <optional>
#include <string_view>

// The exit code when the command line asks for --help or --version (the first of the two
// wins), after printing the answer to `out`; nothing when it asks for neither. Arguments
// after "--" are not looked at.
std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, std::ostream& out);

// The same, printing to stdout.
std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage);
