/*
 * Keeps a map from hub device id to the node showing that device, and a set of nodes whose device
 * left them. Bind moves a node into the map, Take moves it into the left set, and ForgetUnder
 * removes a subtree's nodes from both before those nodes are released.
 */
#include "hub/HubDeviceIndex.h"

#include "core/Device.h"

TDevice* THubDeviceIndex::ById(std::uint32_t id) const {
    const auto found = FById.find(id);
    return found == FById.end() ? nullptr : found->second;
}

void THubDeviceIndex::Bind(std::uint32_t id, TDevice* node) {
    // Binding an id that is already bound overwrites its node, and the replaced node is not put in
    // the left set.
    FById[id] = node;
    FLeft.erase(node);
}

TDevice* THubDeviceIndex::Take(std::uint32_t id) {
    const auto found = FById.find(id);
    if (found == FById.end()) {
        return nullptr;
    }
    TDevice* node = found->second;
    FById.erase(found);
    FLeft.insert(node);
    return node;
}

void THubDeviceIndex::Clear() {
    FById.clear();
    FLeft.clear();
}

namespace {

bool IsUnder(const ITreeInterface* child, const ITreeInterface* node) {
    for (const ITreeInterface* p = child; p != nullptr; p = p->Parent()) {
        if (p == node) {
            return true;
        }
    }
    return false;
}

} // namespace

void THubDeviceIndex::ForgetUnder(const ITreeInterface* node) {
    std::erase_if(FById, [node](const auto& entry) { return IsUnder(entry.second, node); });
    std::erase_if(FLeft, [node](const TDevice* left) { return IsUnder(left, node); });
}
