#include "core/BaseLine.h"

TBaseLine::TBaseLine(std::uint32_t treeID, ITreeInterface* parent)
    : ITreeInterface(treeID, parent) {}

TBaseLine::~TBaseLine() = default;

bool TBaseLine::FastSearchSupport() {
    return false;
}

void TBaseLine::SetisLost(bool value) {
    if (getSearchState() == LSS_FASTSEARCH) {
        StopFastSearch();
    }
    ITreeInterface::SetisLost(value);
}
