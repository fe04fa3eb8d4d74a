#include "core/CollectElements.h"

#include "core/DeviceElement.h"

void CollectElements(ITreeInterface& node, std::vector<ITreeInterface*>& list) {
    if (dynamic_cast<TDeviceElement*>(&node) != nullptr) {
        list.push_back(&node);
        return;
    }
    for (const auto& child : node.Childs()) {
        CollectElements(*child, list);
    }
}
