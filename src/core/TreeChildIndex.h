#pragma once
// The children of one tree node by tree id: the first child with each id. A node with many
// children (a hub's lines, a line's devices) finds one without walking its list; a node with
// few children is searched in order and keeps no index, so the many small nodes (devices with
// their elements) cost no more memory than before.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class ITreeInterface;

class TTreeChildIndex {
public:
    using TChildList = std::vector<std::unique_ptr<ITreeInterface>>;
    // Lists up to this size are searched in order.
    static constexpr std::size_t ScanLimit = 16;

    // The first child in the list with that id, or nullptr.
    ITreeInterface* Find(const TChildList& list, std::uint32_t treeID) const;
    // The list's last child was just appended.
    void Appended(const TChildList& list);
    // A child with that id was just taken out of the list.
    void Removed(const TChildList& list, std::uint32_t treeID, const ITreeInterface* removed);
    // A child in the list changed its id.
    void Renamed(const TChildList& list, std::uint32_t oldID, std::uint32_t newID);
    void Clear() { FFirst.reset(); }

private:
    // The first child with that id by walking the list.
    static ITreeInterface* Scan(const TChildList& list, std::uint32_t treeID);
    // Points the entry of that id at the first child with it, or drops it when none.
    void Refresh(const TChildList& list, std::uint32_t treeID);

    std::unique_ptr<std::unordered_map<std::uint32_t, ITreeInterface*>> FFirst;
};
