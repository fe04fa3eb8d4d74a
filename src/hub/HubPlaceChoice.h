#pragma once
// Which of the hub's device entries the tree shows at each place (line, console, address).
// A hub may list a device stored in its configuration but gone and an active device at the
// same address: the tree has one node there, and it shows the active one. Among entries
// equal in that, the one the tree shows there already keeps its place, otherwise the first
// listed takes it.

#include "hub/HubConfigTypes.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

using THubShownAtPlace = std::function<bool(const THubDevType& entry)>;

// The entries that win their place; `shownNow` tells whether the tree's node at the entry's
// place is that entry's device.
std::unordered_set<const THubDevType*>
ChooseShownEntries(const std::vector<std::unique_ptr<THubDevType>>& list,
                   const THubShownAtPlace& shownNow);
