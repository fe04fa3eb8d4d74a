#pragma once
// The delete dialog without widgets: the lines of a local data source, or the hubs, each
// with a check; OK only while something is checked; the removal in list order.

#include "ui/linedialogs/LineDialogModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDeviceController;
class ITreeInterface;

// What a line is attached to (a serial port's device, "/dev/ttyUSB0"); empty: nothing to add.
using TLineDetail = std::function<std::string(const ITreeInterface& line)>;

class TDeleteLineModel {
public:
    struct TItem {
        std::int32_t Id = 0; // line id, or the hub's adapter id
        std::string Name;
        bool Checked = false;
    };

    // `adapters`: the controller's data sources in display order. A line's item reads
    // "name (detail)" when `detail` gives it one.
    TDeleteLineModel(std::vector<ITreeDevice*> adapters, TEditorFormMode mode,
                     TLineDetail detail = {});

    TEditorFormMode Mode() const { return FMode; }
    // Lines mode: the local data sources to choose from.
    std::vector<std::string> AdapterItems() const;
    int AdapterIndex() const { return FAdapterIndex; }
    bool AdapterSelectorEnabled() const { return FAdapters.size() > 1; }
    void SelectAdapter(int index);

    const std::vector<TItem>& Items() const { return FItems; }
    void SetChecked(std::size_t index, bool checked) { FItems.at(index).Checked = checked; }
    bool OkEnabled() const;
    // The catalogue keys of the question and of the caption.
    std::string QuestionKey() const { return FMode == efmHub ? "IDS_HUB_DEL" : "IDS_LINE_DEL"; }

    // Removes the checked lines from the data source, or the checked hubs from the
    // controller, in list order.
    void Apply(TDeviceController& controller);

private:
    void FillItems();

    std::vector<ITreeDevice*> FAdapters;
    TEditorFormMode FMode;
    TLineDetail FDetail;
    int FAdapterIndex = -1;
    std::vector<TItem> FItems;
};
