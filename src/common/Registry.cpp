#include "common/Registry.h"

#include "common/PathCombine.h"
#include "common/ProgramFolders.h"
#include "common/ProgramLayout.h"

std::string TRegistryStore::NormalizeKey(std::string_view key) {
    std::string result(key);
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    const std::size_t first = result.find_first_not_of('\\');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = result.find_last_not_of('\\');
    return result.substr(first, last - first + 1);
}

std::string TRegistryStore::FileNameFor(const std::string& programFolder) {
    if (const auto path = GetEnvironment("ZONARI_REGISTRY"); path && !path->empty()) {
        return *path;
    }
    return programFolder + "registry.ini";
}

std::string TRegistryStore::DefaultFileName() {
    return FileNameFor(ProgramLayout().ConfigFolder);
}

TRegistryStore& TRegistryStore::Default() {
    static TRegistryStore store(DefaultFileName());
    return store;
}

void TRegistryStore::KeepChangesInMemory() {
    std::lock_guard guard(FMemoryLock);
    if (!FMemory) {
        auto copy = std::make_shared<TMemoryCopy>();
        copy->Document = FFile.Load();
        FMemory = std::move(copy);
    }
}

bool TRegistryStore::KeepsChangesInMemory() const {
    return Memory() != nullptr;
}

std::shared_ptr<TRegistryStore::TMemoryCopy> TRegistryStore::Memory() const {
    std::lock_guard guard(FMemoryLock);
    return FMemory;
}

bool TRegistryStore::KeyExists(std::string_view key) const {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        return memory->Document.SectionExists(NormalizeKey(key));
    }
    return FFile.SectionExists(NormalizeKey(key));
}

bool TRegistryStore::CreateKey(std::string_view key) {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        return memory->Document.AddSection(NormalizeKey(key));
    }
    return FFile.AddSection(NormalizeKey(key));
}

bool TRegistryStore::ValueExists(std::string_view key, std::string_view name) const {
    return ReadString(key, name).has_value();
}

std::vector<std::string> TRegistryStore::ValueNames(std::string_view key) const {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        return memory->Document.Keys(NormalizeKey(key));
    }
    return FFile.ReadSection(NormalizeKey(key));
}

std::optional<std::string> TRegistryStore::ReadString(std::string_view key,
                                                      std::string_view name) const {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        return memory->Document.Value(NormalizeKey(key), name);
    }
    return FFile.Load().Value(NormalizeKey(key), name);
}

std::optional<int> TRegistryStore::ReadInteger(std::string_view key, std::string_view name) const {
    const auto text = ReadString(key, name);
    return text ? TIniFile::ParseInteger(*text) : std::nullopt;
}

std::string TRegistryStore::ReadString(std::string_view key, std::string_view name,
                                       std::string_view defaultValue) const {
    auto value = ReadString(key, name);
    return value ? std::move(*value) : std::string(defaultValue);
}

int TRegistryStore::ReadInteger(std::string_view key, std::string_view name,
                                int defaultValue) const {
    return ReadInteger(key, name).value_or(defaultValue);
}

bool TRegistryStore::WriteString(std::string_view key, std::string_view name,
                                 std::string_view value) {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        return memory->Document.Write(NormalizeKey(key), name, value);
    }
    return FFile.WriteString(NormalizeKey(key), name, value);
}

bool TRegistryStore::WriteInteger(std::string_view key, std::string_view name, int value) {
    return WriteString(key, name, std::to_string(value));
}

bool TRegistryStore::DeleteValue(std::string_view key, std::string_view name) {
    if (const auto memory = Memory()) {
        std::lock_guard guard(memory->Lock);
        // Deleting what is not there is not a failure, as with the file.
        memory->Document.DeleteKey(NormalizeKey(key), name);
        return true;
    }
    return FFile.DeleteKey(NormalizeKey(key), name);
}
