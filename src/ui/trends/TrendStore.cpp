/*
 * Turns element readings into per-row samples. Record keys each numeric row by its title and row
 * number and passes it to Append. Append creates the row on its first sample, indexes it in
 * FIndex, appends to its ring and bumps FRevision, which views compare to skip redraws.
 */
#include "ui/trends/TrendStore.h"

#include "ui/main/LoopElement.h"
#include "ui/trends/TrendValue.h"

void TTrendStore::Record(const ILoopElement& element, std::int64_t timeMs) {
    for (std::size_t row = 0; row < element.Count(); ++row) {
        const std::string value = element.GetValue(row);
        // Rows whose text is not a number are skipped, so they never get a row.
        if (TrendValueOf(value)) {
            Append(KeyOf(element, row), NameOf(element, row), timeMs, value);
        }
    }
}

bool TTrendStore::Append(const std::string& key, const std::string& name, std::int64_t timeMs,
                         std::string_view text) {
    const std::optional<double> value = TrendValueOf(text);
    if (!value) {
        return false;
    }
    std::size_t index = Find(key);
    if (index == npos) {
        index = FRows.size();
        // Rows sit behind unique_ptr, so a row reference stays valid as FRows grows. FIndex maps
        // the key to the row's position.
        FRows.push_back(std::make_unique<TTrendRow>(TTrendRow{key, name, TTrendRing(FCapacity)}));
        FIndex.emplace(key, index);
    }
    FRows[index]->Samples.Append(timeMs, static_cast<float>(*value));
    ++FRevision;
    return true;
}

std::string TTrendStore::KeyOf(const ILoopElement& element, std::size_t row) {
    // A title "A" and row 2 give the key "A#2".
    return element.Title() + "#" + std::to_string(row);
}

std::string TTrendStore::NameOf(const ILoopElement& element, std::size_t row) {
    return element.Title() + ": " + element.GetDescription(row);
}

std::size_t TTrendStore::Find(const std::string& key) const {
    const auto found = FIndex.find(key);
    return found == FIndex.end() ? npos : found->second;
}

std::size_t TTrendStore::MemoryBytes() const {
    std::size_t bytes = FRows.capacity() * sizeof(void*);
    for (const auto& row : FRows) {
        bytes += sizeof(TTrendRow) + row->Key.capacity() + row->Name.capacity() +
                 row->Samples.MemoryBytes();
    }
    return bytes;
}
