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

void ITreeInterface::clear() {
    FList.clear();
}

ITreeInterface* ITreeInterface::AddChild(std::unique_ptr<ITreeInterface> child) {
    if (!child) {
        return nullptr;
    }
    child->SetParent(this);
    FList.push_back(std::move(child));
    return FList.back().get();
}

void ITreeInterface::RemoveChild(std::uint32_t treeID) {
    for (auto it = FList.begin(); it != FList.end(); ++it) {
        if ((*it)->TreeID() == treeID) {
            // Detach first so the child's release never sees itself in the list.
            std::unique_ptr<ITreeInterface> removed = std::move(*it);
            FList.erase(it);
            return;
        }
    }
}

ITreeInterface* ITreeInterface::FindElement(std::uint32_t treeID) const {
    for (const auto& child : FList) {
        if (child->TreeID() == treeID) {
            return child.get();
        }
    }
    return nullptr;
}

std::string ITreeInterface::GetPath() const {
    std::string parentPath = FParent != nullptr ? FParent->GetPath() : std::string();
    return parentPath + "/" + std::to_string(FTreeID);
}
