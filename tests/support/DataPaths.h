#pragma once
// Where the tests find the program folder (build/bin) and the source tree: the
// environment when it says so, else the places the build puts them.

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path BinFolder() {
    if (const char* bin = std::getenv("ZONARI_BIN")) {
        return bin;
    }
    // Test programs live in build/tests, the programs and data files in build/bin.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

inline std::filesystem::path SourceFolder() {
    if (const char* source = std::getenv("ZONARI_SOURCE")) {
        return source;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
