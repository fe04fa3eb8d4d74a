#pragma once
// Folder texts and their combination. Folders are written with a trailing "/"; a path is
// absolute when it starts with "/". Location values may come from files written on
// Windows, so "\" is taken as a separator as well; results always use "/".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Combines a base folder with a path: an empty path gives the base, an absolute path is
// kept as it stands, a relative one is walked part by part from the base ("." and empty
// parts skipped, ".." drops the last folder but never climbs above "/"). The result ends
// with "/" exactly when the path did.
std::string CombinePath(std::string_view base, std::string_view path);

using TEnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
std::optional<std::string> GetEnvironment(const std::string& name);

// Replaces %NAME% references (and ${NAME}) by the variable's value; a reference to an
// unknown variable and a lone "%" stay as they are. When the result would be longer than
// 511 characters the text is given back unchanged.
std::string ExpandEnvironment(std::string_view text,
                              const TEnvironmentLookup& lookup = GetEnvironment);

// The text with a trailing "/" added when it has none (an empty text stays empty).
std::string WithTrailingSlash(std::string_view folder);

// Creates the folder with every missing level; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);

// The file name with its extension (from the last "." of the last part) replaced by ext,
// or ext appended when there is none: ("/opt/z/zonari", ".ini") -> "/opt/z/zonari.ini".
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
