#pragma once
// A file's whole content as bytes in a string, and back.

#include <filesystem>
#include <string>
#include <string_view>

// "" when the file cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Replaces the file's content with `bytes`, written as they are.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
