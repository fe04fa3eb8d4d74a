#include "core/TreeInterface.h"

ITreeInterface::ITreeInterface(std::uint32_t treeID, ITreeInterface* parent)
    : FTreeID(treeID), FParent(parent) {}

ITreeInterface::~ITreeInterface() = default;

void ITreeInterface::SetisLost(bool value) {
    FisLost = value;
    for (const auto& child : FList) {
        child->SetisLost(value);
    }
}

void ITreeInterface::SetTreeID(std::uint32_t treeID) {
    const std::uint32_t oldID = FTreeID;
    FTreeID = treeID;
    if (FParent != nullptr) {
        FParent->FIndex.Renamed(FParent->FList, oldID, treeID);
    }
}

void ITreeInterface::clear() {
    FIndex.Clear();
    FList.clear();
}

ITreeInterface* ITreeInterface::AddChild(std::unique_ptr<ITreeInterface> child) {
    if (!child) {
        return nullptr;
    }
    child->SetParent(this);
    FList.push_back(std::move(child));
    FIndex.Appended(FList);
    return FList.back().get();
}

void ITreeInterface::RemoveChild(std::uint32_t treeID) {
    // Detached first so the child's release never sees itself in the list.
    const std::unique_ptr<ITreeInterface> removed = TakeChild(treeID);
}

std::unique_ptr<ITreeInterface> ITreeInterface::TakeChild(std::uint32_t treeID) {
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if ((*it)->TreeID() == treeID) {
            std::unique_ptr<ITreeInterface> taken = std::move(*it);
            FList.erase(it);
            FIndex.Removed(FList, treeID, taken.get());
            return taken;
        }
    }
    return nullptr;
}

ITreeInterface* ITreeInterface::FindElement(std::uint32_t treeID) const {
    return FIndex.Find(FList, treeID);
}

std::string ITreeInterface::GetPath() const {
    std::string parentPath = FParent != nullptr ? FParent->GetPath() : std::string();
    return parentPath + "/" + std::to_string(FTreeID);
}
