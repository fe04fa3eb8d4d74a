#include "common/GnuOptions.h"

#include "ZonariVersion.h"

#include <algorithm>
#include <cstring>
#include <iostream>

std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, std::ostream& out,
                                    EGnuOptionScope scope) {
    const int last = scope == GOS_FirstArgument ? std::min(argc, 2) : argc;
    for (int i = 1; i < last; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            out << usage;
            if (!usage.empty() && usage.back() != '\n') {
                out << '\n';
            }
            out.flush();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            out << program << ' ' << ZonariVersion << std::endl;
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> AnswerGnuOptions(int argc, const char* const* argv, std::string_view program,
                                    std::string_view usage, EGnuOptionScope scope) {
    return AnswerGnuOptions(argc, argv, program, usage, std::cout, scope);
}
