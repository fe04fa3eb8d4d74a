#pragma once
// Writing files whole. Settings, saved configurations and the last-lines file must never
// be left half written: the bytes go into a temporary file in the same folder, which is
// flushed to disk and then renamed over the target, so a crash or a full disk leaves
// either the old file or the new one, never a truncated one.

#include <string>
#include <string_view>

// Writes every byte to the descriptor, resuming after signals. False on an error.
bool WriteAll(int fd, std::string_view bytes);

// True when the whole content was written and the file replaced. A symbolic link is
// followed, so the file it names is replaced; an existing target that is not a regular
// file or not writable is refused. On failure the target is untouched and no temporary
// file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view content);
