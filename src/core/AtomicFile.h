#pragma once
// Files that must never be left half written (the saved configuration, the last-lines
// file): the bytes go into a temporary file in the same folder, which is flushed to disk
// and then renamed over the target. A crash or a full disk leaves either the old file or
// the new one, never a truncated one.

#include <string>
#include <string_view>

// True when the whole content was written and the file replaced. On failure the target
// is untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view content);
