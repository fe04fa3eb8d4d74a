#pragma once
// The registry of a test program is a temporary file. The store opens its file once per
// process, so the first call points ZONARI_REGISTRY at a file in a temporary folder of its
// own (before the store's first use) and every later call finds the same file; the folder
// goes when the program ends.

#include <filesystem>

const std::filesystem::path& TemporaryRegistryFile();

// The same as a check: fails when the store had been opened on another file first.
void UseTemporaryRegistry();
