#include "core/TreeChildIndex.h"

#include "core/TreeInterface.h"

ITreeInterface* TTreeChildIndex::Scan(const TChildList& list, std::uint32_t treeID) {
    for (const auto& child : list) {
        if (child->TreeID() == treeID) {
            return child.get();
        }
    }
    return nullptr;
}

ITreeInterface* TTreeChildIndex::Find(const TChildList& list, std::uint32_t treeID) const {
    if (!FFirst) {
        return Scan(list, treeID);
    }
    const auto found = FFirst->find(treeID);
    return found == FFirst->end() ? nullptr : found->second;
}

void TTreeChildIndex::Appended(const TChildList& list) {
    if (FFirst) {
        // An earlier child with the same id stays the first one.
        FFirst->emplace(list.back()->TreeID(), list.back().get());
        return;
    }
    if (list.size() <= ScanLimit) {
        return;
    }
    FFirst = std::make_unique<std::unordered_map<std::uint32_t, ITreeInterface*>>();
    FFirst->reserve(list.size() * 2);
    for (const auto& child : list) {
        FFirst->emplace(child->TreeID(), child.get());
    }
}

void TTreeChildIndex::Refresh(const TChildList& list, std::uint32_t treeID) {
    if (ITreeInterface* first = Scan(list, treeID)) {
        (*FFirst)[treeID] = first;
    } else {
        FFirst->erase(treeID);
    }
}

void TTreeChildIndex::Removed(const TChildList& list, std::uint32_t treeID,
                              const ITreeInterface* removed) {
    if (!FFirst) {
        return;
    }
    const auto found = FFirst->find(treeID);
    if (found != FFirst->end() && found->second == removed) {
        // A later child with the same id, if any, becomes the first one.
        Refresh(list, treeID);
    }
}

void TTreeChildIndex::Renamed(const TChildList& list, std::uint32_t oldID, std::uint32_t newID) {
    if (FFirst && oldID != newID) {
        Refresh(list, oldID);
        Refresh(list, newID);
    }
}
