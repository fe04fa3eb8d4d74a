/*
 * Holds the state of the delete dialog for lines or hubs. The constructor keeps only the data
 * sources that fit the mode. FillItems rebuilds the checklist either from those hubs or from the
 * lines of the selected local source. The view ticks items through SetChecked, and OK is enabled
 * while any item is ticked. Apply removes the ticked entries through the controller or the source,
 * then rebuilds the list so it shows what remains.
 */
#include "ui/linedialogs/DeleteLineModel.h"

#include "core/DeviceController.h"
#include "core/TreeDevice.h"

#include <algorithm>

TDeleteLineModel::TDeleteLineModel(std::vector<ITreeDevice*> adapters, TEditorFormMode mode,
                                   TLineDetail detail)
    : FAdapters(AdaptersForMode(adapters, mode)), FMode(mode), FDetail(std::move(detail)) {
    if (FMode == efmHub) {
        FillItems();
    } else {
        // Lines mode starts on the last local source. With no local source the index becomes -1,
        // and FillItems leaves the list empty.
        SelectAdapter(static_cast<int>(FAdapters.size()) - 1);
    }
}

std::vector<std::string> TDeleteLineModel::AdapterItems() const {
    std::vector<std::string> items;
    for (const ITreeDevice* adapter : FAdapters) {
        items.push_back(adapter->name());
    }
    return items;
}

void TDeleteLineModel::SelectAdapter(int index) {
    FAdapterIndex = index;
    FillItems();
}

void TDeleteLineModel::FillItems() {
    FItems.clear();
    if (FMode == efmHub) {
        for (ITreeDevice* hub : FAdapters) {
            FItems.push_back({hub->AdapterID(), hub->name(), false});
        }
        return;
    }
    // An index outside the list, such as -1 when no local source exists, leaves the list empty
    // instead of reading out of range.
    if (FAdapterIndex < 0 || FAdapterIndex >= static_cast<int>(FAdapters.size())) {
        return;
    }
    const ITreeDevice* adapter = FAdapters[static_cast<std::size_t>(FAdapterIndex)];
    for (std::size_t i = 0; i < adapter->ChildCount(); ++i) {
        const ITreeInterface* line = adapter->Child(i);
        std::string name = line->name();
        // Example: a line named COM3 whose detail returns X is listed as "COM3 (X)". An empty
        // function or an empty detail keeps the bare name.
        if (const std::string detail = FDetail ? FDetail(*line) : std::string(); !detail.empty()) {
            name += " (" + detail + ")";
        }
        FItems.push_back({static_cast<std::int32_t>(line->TreeID()), std::move(name), false});
    }
}

bool TDeleteLineModel::OkEnabled() const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [](const TItem& item) { return item.Checked; });
}

void TDeleteLineModel::Apply(TDeviceController& controller) {
    // Works from a snapshot of the items, so the list is rebuilt only after all removals are done.
    const std::vector<TItem> items = FItems;
    for (const TItem& item : items) {
        if (!item.Checked) {
            continue;
        }
        if (FMode == efmHub) {
            // The hub is released by the controller: forget it first.
            std::erase_if(FAdapters,
                          [&item](ITreeDevice* hub) { return hub->AdapterID() == item.Id; });
            controller.deleteAdapter(item.Id);
        } else if (FAdapterIndex >= 0) {
            FAdapters[static_cast<std::size_t>(FAdapterIndex)]->RemoveLine(
                static_cast<std::uint32_t>(item.Id));
        }
    }
    // The rebuild drops removed lines and, in hub mode, the hubs erased from FAdapters. Every item
    // comes back unticked, so OkEnabled turns false.
    FillItems();
}
