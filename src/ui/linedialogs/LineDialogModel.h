#pragma once
// The line dialog without widgets: the data sources it lists, the line types, protocols,
// baud rates and event reading it offers (only what the chosen data source answers to its
// capability questions), the check of the entered address and the adding of the line.

#include "core/LineTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ITreeDevice;

enum TEditorFormMode : std::uint8_t { efmUnknown = 0, efmCOMLine = 1, efmHub = 2 };

// What the dialog tells the user, by its catalogue key (empty: nothing).
using TLineDialogMessage = std::string;

struct TLineDialogTexts {
    std::function<std::string(ELineType)> LineType;
    std::function<std::string(EProtocolType)> Protocol;
    // The baud-rate placeholder; DefaultBaudRateText when not given.
    std::function<std::string()> DefaultBaudRate;
};

// The choices remembered between uses of the add dialog; a missing value stops restoring.
struct TLastLineChoices {
    std::optional<std::string> Adapter;
    std::optional<std::string> LineType;
    std::optional<int> Number;
    std::optional<std::string> Protocol;
    std::optional<std::string> BaudRate;
    std::optional<bool> ReadEvents;
};

// The built-in baud-rate placeholder.
inline constexpr const char* DefaultBaudRateText = "По умолчанию";

// The data sources a dialog of that mode lists: local ones for lines, hubs for hubs.
std::vector<ITreeDevice*> AdaptersForMode(const std::vector<ITreeDevice*>& all,
                                          TEditorFormMode mode);

class TLineDialogModel {
public:
    TLineDialogModel(std::vector<ITreeDevice*> adapters, TLineDialogTexts texts);

    // The data source selector: the last one chosen; enabled only with a choice to make.
    std::vector<std::string> AdapterItems() const;
    int AdapterIndex() const { return FAdapterIndex; }
    bool AdapterSelectorEnabled() const { return FAdapters.size() > 1 && !FEdit; }
    void SelectAdapter(int index);
    ITreeDevice* ActiveAdapter() const;

    const std::vector<ELineType>& LineTypes() const { return FLineTypes; }
    std::vector<std::string> LineTypeItems() const;
    int LineTypeIndex() const { return FLineTypeIndex; }
    bool LineTypeSelectorEnabled() const { return ListedLineTypes().size() > 1 && !FEdit; }
    void SelectLineType(int index);
    ELineType CurrentLineType() const { return FCurrentLineType; }

    // The address: preset list, port number or text, by the current type.
    const TPresetLineList& PresetLines() const { return FPresetList; }
    int PresetIndex() const { return FPresetIndex; }
    void SelectPreset(int index) { FPresetIndex = index; }
    int Number() const { return FNumber; }
    void SetNumber(int number) { FNumber = number; }
    const std::string& AddressText() const { return FAddressText; }
    void SetAddressText(std::string text) { FAddressText = std::move(text); }

    const std::vector<EProtocolType>& Protocols() const { return FProtocols; }
    std::vector<std::string> ProtocolItems() const;
    int ProtocolIndex() const { return FProtocolIndex; }
    void SelectProtocol(int index);
    std::optional<EProtocolType> CurrentProtocol() const;

    const std::vector<std::string>& BaudRateItems() const { return FBaudRates; }
    int BaudRateIndex() const { return FBaudRateIndex; }
    bool BaudRateEnabled() const { return FBaudRateEnabled; }
    void SelectBaudRate(int index) { FBaudRateIndex = index; }
    // The rate a line is added with: the chosen one for VeltaPro, else 9600.
    std::int32_t BaudRate() const;

    bool ReadEvents() const { return FReadEvents; }
    bool ReadEventsEnabled() const { return FReadEventsEnabled; }
    void SetReadEvents(bool on) { FReadEvents = on; }
    // The help icon beside the box shows a warning instead of the information image.
    bool ReadEventsWarning() const;
    // Catalogue keys of the hints of the help icons.
    std::string AddressHintKey() const;
    std::string ReadEventsHintKey() const;

    // Checks the address; the key of the message to show when it is not valid.
    TLineDialogMessage Validate() const;
    // Validates and adds; the key of the message to show, empty when the line was added.
    TLineDialogMessage Accept();

    // Edit mode: the lines that can be chosen (id and name), then the choice of one.
    void BeginEdit();
    bool IsEdit() const { return FEdit; }
    std::vector<std::pair<std::uint32_t, std::string>> EditableLines() const;
    bool SelectLineToEdit(std::uint32_t lineId);
    bool OkEnabled() const { return !FEdit || FEditedLine.has_value(); }

    TLastLineChoices Remembered() const;
    void Restore(const TLastLineChoices& last);

private:
    std::vector<ELineType> ListedLineTypes() const;
    void LineTypeStep();
    void AddressStep();
    void ProtocolStep();
    void BaudRateStep();
    void ReadEventsStep();
    TLineDialogMessage Add();

    std::vector<ITreeDevice*> FAdapters;
    TLineDialogTexts FTexts;
    int FAdapterIndex = -1;
    std::vector<ELineType> FLineTypes;
    int FLineTypeIndex = -1;
    ELineType FCurrentLineType = LT_RS;
    TPresetLineList FPresetList;
    int FPresetIndex = -1;
    int FNumber = 1;
    std::string FAddressText;
    std::vector<EProtocolType> FProtocols;
    int FProtocolIndex = -1;
    std::vector<std::string> FBaudRates;
    int FBaudRateIndex = -1;
    bool FBaudRateEnabled = false;
    bool FReadEvents = false;
    bool FReadEventsEnabled = false;
    bool FEdit = false;
    std::optional<TLineInfo> FEditedLine;
};

class TDeviceController;
// The controller's data sources in display order.
std::vector<ITreeDevice*> ControllerAdapters(const TDeviceController& controller);
