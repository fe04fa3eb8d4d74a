#pragma once
// TTrendStore: the trends of the rows read in the main window. After each reading of an
// element, every row of it whose value is a number gets a sample; a row is known by its
// element's title and its place in the element, so it keeps its history when it is no
// longer read or shown (a new selection, an unticked loop) and goes on when it comes back.

#include "ui/trends/TrendRing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ILoopElement;

struct TTrendRow {
    std::string Key;  // element title + row number
    std::string Name; // as the legend and the CSV header show it
    TTrendRing Samples;
};

class TTrendStore {
public:
    explicit TTrendStore(std::size_t capacity = TTrendRing::DayCapacity) : FCapacity(capacity) {}

    // The rows of an element whose reading just ended, stamped `timeMs`.
    void Record(const ILoopElement& element, std::int64_t timeMs);
    // One row's value text; false when it is not a number (nothing kept).
    bool Append(const std::string& key, const std::string& name, std::int64_t timeMs,
                std::string_view text);

    static std::string KeyOf(const ILoopElement& element, std::size_t row);
    static std::string NameOf(const ILoopElement& element, std::size_t row);

    // Rows in the order they were first kept.
    std::size_t RowCount() const { return FRows.size(); }
    const TTrendRow& Row(std::size_t i) const { return *FRows[i]; }
    // Index of the row with `key`, or npos.
    std::size_t Find(const std::string& key) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Changes with every sample kept: a view redraws only when it moved.
    std::uint64_t Revision() const { return FRevision; }
    std::size_t MemoryBytes() const;

private:
    std::size_t FCapacity;
    std::vector<std::unique_ptr<TTrendRow>> FRows;
    std::unordered_map<std::string, std::size_t> FIndex;
    std::uint64_t FRevision = 0;
};
