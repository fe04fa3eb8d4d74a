#pragma once
// Which file of the user manual the help menu opens. The Russian manual is the program's
// own; a manual in another language lies beside it under a name of its own and is taken
// when the user shows that language and the file is there.

#include <functional>
#include <string>

// The manual's file name in the language numbered `language` of the text catalogue
// (1 Russian, 2 English); empty for a language without a manual of its own.
std::string ManualFileNameFor(int language);

// The manual to open: the active language's file beside `russianManualPath` when
// `fileExists` finds it, else `russianManualPath` itself (whether it exists or not; the
// caller reports a missing file with that path).
std::string ChooseManualPath(const std::string& russianManualPath, int language,
                             const std::function<bool(const std::string&)>& fileExists);
