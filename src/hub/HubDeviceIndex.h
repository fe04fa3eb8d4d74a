#pragma once
// Which node of the tree shows each device of a hub, by the hub's device id. A node is built
// for one hub device and keeps its id; the device may leave its place (readdressed, removed),
// and its node there then shows it no longer: the index follows the device, not the place.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

class ITreeInterface;
class TDevice;

class THubDeviceIndex {
public:
    // The node showing the hub device with that id, or nullptr.
    TDevice* ById(std::uint32_t id) const;
    // The node now shows the device (its DeviceID is the id).
    void Bind(std::uint32_t id, TDevice* node);
    // The node that showed the device, which it shows no longer; nullptr when none did.
    TDevice* Take(std::uint32_t id);
    // Forgets every node in the subtree of `node` (it is about to be released).
    void ForgetUnder(const ITreeInterface* node);
    void Clear();
    const std::unordered_map<std::uint32_t, TDevice*>& Bound() const { return FById; }
    // The nodes whose device left them and that show no device now.
    const std::unordered_set<TDevice*>& Left() const { return FLeft; }

private:
    std::unordered_map<std::uint32_t, TDevice*> FById;
    std::unordered_set<TDevice*> FLeft;
};
