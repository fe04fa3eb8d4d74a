#pragma once
// The value that follows an option on a program's command line.

#include <cstddef>
#include <string>
#include <vector>

// out := the argument after args[i], and i moves onto it; when args[i] is the last, error
// says the option needs a value and false comes back.
inline bool TakeOptionValue(const std::vector<std::string>& args, std::size_t& i, std::string& out,
                            std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " needs a value";
        return false;
    }
    out = args[++i];
    return true;
}
