#pragma once
// The registry values the program and the line engine keep, stored in an INI file: one
// section per key path under HKEY_LOCAL_MACHINE (for example
// [SOFTWARE\KORDO\VELTA\RS\PORT3]); a value that is present is a key line; integers are
// decimal text. Key paths are compared without regard to case, and leading or trailing
// "\" do not matter ("\Software\KORDO\VELTA\RS" is SOFTWARE\KORDO\VELTA\RS).
//
// The process-wide store is the file given by $ZONARI_REGISTRY, else "registry.ini" in
// the program folder. Every call reads or writes the file as it is now, so a value edited
// by hand takes effect at the next read. Safe to use from several threads.
//
// A store can be switched to keep its changes in memory (zonari-cli does, so that a run's
// line settings reach the engine without touching the values the user keeps): the file is
// read once, every later read and write works on that copy, and the file is never written.

#include "common/IniFile.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRegistryStore {
public:
    explicit TRegistryStore(std::string fileName) : FFile(std::move(fileName)) {}

    // The process-wide store.
    static TRegistryStore& Default();
    // Where the process-wide store lives: $ZONARI_REGISTRY, else program folder +
    // "registry.ini".
    static std::string DefaultFileName();
    // The same for a given program folder.
    static std::string FileNameFor(const std::string& programFolder);

    const std::string& FileName() const { return FFile.FileName(); }

    // From now on the store works on a copy of the file in memory and never writes it.
    void KeepChangesInMemory();
    bool KeepsChangesInMemory() const;

    bool KeyExists(std::string_view key) const;
    // Creates the key when it is missing; false when the file cannot be written.
    bool CreateKey(std::string_view key);

    bool ValueExists(std::string_view key, std::string_view name) const;
    // Value names of a key in file order.
    std::vector<std::string> ValueNames(std::string_view key) const;

    // Nothing when the key or the value is missing.
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    // Nothing also when the text is not an integer.
    std::optional<int> ReadInteger(std::string_view key, std::string_view name) const;

    std::string ReadString(std::string_view key, std::string_view name,
                           std::string_view defaultValue) const;
    int ReadInteger(std::string_view key, std::string_view name, int defaultValue) const;

    // Creates the key when needed. False when the file cannot be written or the name or
    // value cannot be stored (line breaks, "=" in a name).
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view key, std::string_view name, int value);
    bool DeleteValue(std::string_view key, std::string_view name);

    // The key path as stored: no leading or trailing "\"; "/" is taken as "\".
    static std::string NormalizeKey(std::string_view key);

private:
    // The copy in memory, when the store keeps its changes there.
    struct TMemoryCopy {
        std::mutex Lock;
        TIniDocument Document;
    };
    std::shared_ptr<TMemoryCopy> Memory() const;

    TIniFile FFile;
    mutable std::mutex FMemoryLock;
    std::shared_ptr<TMemoryCopy> FMemory;
};
