/*
 * Drives the line dialog as a cascade of steps. Choosing a data source recomputes the line types
 * it supports. Choosing a line type resets the address and recomputes the protocols. Choosing a
 * protocol recomputes the baud rates and the event-reading box. Each Select call resets every step
 * below it, so a view should refill its widgets from the getters after any selection. Accept
 * validates and adds the line through the source, and in edit mode removes the edited line first.
 * Remembered and Restore save and replay choices by their displayed texts.
 */
#include "ui/linedialogs/LineDialogModel.h"

#include "core/DeviceController.h"
#include "core/TreeDevice.h"

#include <charconv>
#include <stdexcept>

namespace {

// The order of these arrays is the order in which types and protocols are offered.
constexpr ELineType AllLineTypes[] = {LT_Preset, LT_RS, LT_Ethernet};
constexpr EProtocolType AllProtocols[] = {PT_Velta, PT_VeltaPro, PT_Velta2};
constexpr std::int32_t StandardBaudRate = 9600;

int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// Other adapter types, and efmUnknown, yield nothing. The order of `all` is kept.
std::vector<ITreeDevice*> AdaptersForMode(const std::vector<ITreeDevice*>& all,
                                          TEditorFormMode mode) {
    std::vector<ITreeDevice*> result;
    for (ITreeDevice* adapter : all) {
        const EAdapterType type = adapter->adpterType();
        if ((mode == efmCOMLine && type == AT_LOCAL) || (mode == efmHub && type == AT_HUB)) {
            result.push_back(adapter);
        }
    }
    return result;
}

TLineDialogModel::TLineDialogModel(std::vector<ITreeDevice*> adapters, TLineDialogTexts texts)
    : FAdapters(std::move(adapters)), FTexts(std::move(texts)) {
    // Starts on the last source. With no source the index is -1, and every later step finds no
    // active adapter.
    SelectAdapter(static_cast<int>(FAdapters.size()) - 1);
}

std::vector<std::string> TLineDialogModel::AdapterItems() const {
    std::vector<std::string> items;
    for (const ITreeDevice* adapter : FAdapters) {
        items.push_back(adapter->name());
    }
    return items;
}

ITreeDevice* TLineDialogModel::ActiveAdapter() const {
    if (FAdapterIndex < 0 || FAdapterIndex >= static_cast<int>(FAdapters.size())) {
        return nullptr;
    }
    return FAdapters[static_cast<std::size_t>(FAdapterIndex)];
}

void TLineDialogModel::SelectAdapter(int index) {
    FAdapterIndex = index;
    FLineTypes.clear();
    FProtocols.clear();
    LineTypeStep();
}

std::vector<ELineType> TLineDialogModel::ListedLineTypes() const {
    std::vector<ELineType> listed;
    for (ELineType type : FLineTypes) {
        // Ethernet stays in FLineTypes but is never offered in the selector, so indexes from the
        // view refer to this listed subset.
        if (type != LT_Ethernet) {
            listed.push_back(type);
        }
    }
    return listed;
}

std::vector<std::string> TLineDialogModel::LineTypeItems() const {
    std::vector<std::string> items;
    for (ELineType type : ListedLineTypes()) {
        items.push_back(FTexts.LineType(type));
    }
    return items;
}

void TLineDialogModel::LineTypeStep() {
    FLineTypes.clear();
    ITreeDevice* adapter = ActiveAdapter();
    if (adapter != nullptr) {
        for (ELineType type : AllLineTypes) {
            if (adapter->IsSupportedLineType(type)) {
                FLineTypes.push_back(type);
            }
        }
    }
    // Selects the first listed type, or -1 when none is listed.
    SelectLineType(ListedLineTypes().empty() ? -1 : 0);
}

void TLineDialogModel::SelectLineType(int index) {
    const auto listed = ListedLineTypes();
    FLineTypeIndex = index;
    // No listed type leaves a type the address step knows nothing of.
    FCurrentLineType = (index >= 0 && index < static_cast<int>(listed.size()))
                           ? listed[static_cast<std::size_t>(index)]
                           : static_cast<ELineType>(0xFF);
    AddressStep();
    ProtocolStep();
}

void TLineDialogModel::AddressStep() {
    FPresetList.clear();
    FPresetIndex = -1;
    // A preset type loads the source's free presets and preselects the first. RS resets the port
    // number to 1. Any other type keeps the address text.
    if (FCurrentLineType == LT_Preset && ActiveAdapter() != nullptr) {
        FPresetList = ActiveAdapter()->GetPresetLineList();
        FPresetIndex = FPresetList.empty() ? -1 : 0;
    } else if (FCurrentLineType == LT_RS) {
        FNumber = 1;
    }
}

void TLineDialogModel::ProtocolStep() {
    FProtocols.clear();
    ITreeDevice* adapter = ActiveAdapter();
    if (adapter != nullptr) {
        for (EProtocolType protocol : AllProtocols) {
            if (adapter->IsSupportedProtocol(FCurrentLineType, protocol)) {
                FProtocols.push_back(protocol);
            }
        }
    }
    SelectProtocol(FProtocols.empty() ? -1 : 0);
}

std::vector<std::string> TLineDialogModel::ProtocolItems() const {
    std::vector<std::string> items;
    for (EProtocolType protocol : FProtocols) {
        items.push_back(FTexts.Protocol(protocol));
    }
    return items;
}

std::optional<EProtocolType> TLineDialogModel::CurrentProtocol() const {
    if (FProtocolIndex < 0 || FProtocolIndex >= static_cast<int>(FProtocols.size())) {
        return std::nullopt;
    }
    return FProtocols[static_cast<std::size_t>(FProtocolIndex)];
}

void TLineDialogModel::SelectProtocol(int index) {
    FProtocolIndex = index;
    BaudRateStep();
    ReadEventsStep();
}

void TLineDialogModel::BaudRateStep() {
    FBaudRates.clear();
    ITreeDevice* adapter = ActiveAdapter();
    const auto protocol = CurrentProtocol();
    std::vector<std::string> offered;
    // The source's rate list is used only when the source supports a rate setup for this type and
    // protocol and fills a non-empty list. 9600 is preselected if it is listed; otherwise the
    // index is -1.
    if (adapter != nullptr && protocol &&
        adapter->IsSupportedBaudrateSetup(FCurrentLineType, *protocol) &&
        adapter->FillBaudrateList(offered) && !offered.empty()) {
        FBaudRates = offered;
        FBaudRateIndex = IndexOf(FBaudRates, std::to_string(StandardBaudRate));
        FBaudRateEnabled = true;
    } else {
        // Otherwise the selector shows a single disabled placeholder entry.
        FBaudRates = {FTexts.DefaultBaudRate ? FTexts.DefaultBaudRate() : DefaultBaudRateText};
        FBaudRateIndex = 0;
        FBaudRateEnabled = false;
    }
}

std::int32_t TLineDialogModel::BaudRate() const {
    // Only VeltaPro uses the chosen rate. Any other protocol, no choice, or a text that is not a
    // whole integer gives 9600. Example: "19200" yields 19200, but "19200 bps" stops parsing early
    // and yields 9600.
    if (CurrentProtocol() != PT_VeltaPro || FBaudRateIndex < 0 ||
        FBaudRateIndex >= static_cast<int>(FBaudRates.size())) {
        return StandardBaudRate;
    }
    const std::string& text = FBaudRates[static_cast<std::size_t>(FBaudRateIndex)];
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return (error == std::errc() && end == text.data() + text.size()) ? value : StandardBaudRate;
}

void TLineDialogModel::ReadEventsStep() {
    ITreeDevice* adapter = ActiveAdapter();
    const auto protocol = CurrentProtocol();
    const bool optional = adapter != nullptr && protocol &&
                          adapter->IsSupportNoReadEvent(FCurrentLineType, *protocol);
    // When the source cannot turn event reading off, the box is forced on and disabled. Otherwise
    // it starts unticked and can be changed.
    FReadEvents = !optional;
    FReadEventsEnabled = optional;
}

bool TLineDialogModel::ReadEventsWarning() const {
    ITreeDevice* adapter = ActiveAdapter();
    const auto protocol = CurrentProtocol();
    // Warns only when reading is on and the source reports reading as unsafe for this type and
    // protocol.
    return FReadEvents && adapter != nullptr && protocol &&
           !adapter->IsSafeReadEvent(FCurrentLineType, *protocol);
}

std::string TLineDialogModel::AddressHintKey() const {
    switch (FCurrentLineType) {
    case LT_Preset:
        return "hint_selectPresetLine";
    case LT_RS:
        return "hint_selectComPortNumber";
    case LT_Ethernet:
        return "hint_selectEthernetAddress";
    }
    // An unknown type, such as the one set when no type is listed, has no hint.
    return {};
}

std::string TLineDialogModel::ReadEventsHintKey() const {
    ITreeDevice* adapter = ActiveAdapter();
    const auto protocol = CurrentProtocol();
    if (adapter == nullptr || !protocol) {
        return "hint_ReadEventOnlyRead";
    }
    // The checks run in this order. A safe combination gets the neutral hint first. Where reading
    // can be turned off, the hint follows the box. Otherwise reading cannot be avoided.
    if (adapter->IsSafeReadEvent(FCurrentLineType, *protocol)) {
        return "hint_ReadEventSafe";
    }
    if (adapter->IsSupportNoReadEvent(FCurrentLineType, *protocol)) {
        return FReadEvents ? "hint_ReadEventWarning" : "hint_ReadEvent";
    }
    return "hint_ReadEventOnlyRead";
}

TLineDialogMessage TLineDialogModel::Validate() const {
    ITreeDevice* adapter = ActiveAdapter();
    // A preset needs a selected entry, and RS needs a port number the source accepts. Every other
    // type, including Ethernet and the unknown type, needs an address text the source accepts.
    if (FCurrentLineType == LT_Preset) {
        if (FPresetList.empty()) {
            return "err_NoFreePresetLine";
        }
        return FPresetIndex >= 0 ? "" : "err_badAddress";
    }
    if (FCurrentLineType == LT_RS) {
        return adapter != nullptr && adapter->IntValueIsValid(FNumber, LT_RS) ? ""
                                                                              : "err_badAddress";
    }
    return adapter != nullptr && adapter->StringValueIsValid(FAddressText, FCurrentLineType)
               ? ""
               : "err_badAddress";
}

TLineDialogMessage TLineDialogModel::Add() {
    ITreeDevice* adapter = ActiveAdapter();
    const auto protocol = CurrentProtocol();
    if (adapter == nullptr || !protocol) {
        return "err_addLine";
    }
    const bool allowReadEvent = FReadEvents;
    switch (FCurrentLineType) {
    case LT_Preset:
        if (adapter->AddPresetLine(FPresetList[static_cast<std::size_t>(FPresetIndex)].PresetID,
                                   *protocol, allowReadEvent)) {
            return {};
        }
        // A preset taken in the meantime makes the add fail. The preset list is reloaded so the
        // user can pick another.
        AddressStep();
        return "err_addPresetLine";
    case LT_RS:
        return adapter->AddComLine(static_cast<std::uint32_t>(FNumber), *protocol, BaudRate(),
                                   allowReadEvent)
                   ? ""
                   : "err_addLine";
    case LT_Ethernet:
        return adapter->AddEthernetLine(FAddressText, *protocol, allowReadEvent) ? ""
                                                                                 : "err_addLine";
    }
    // The unknown type set when no type is listed ends up here.
    return "err_badLineType";
}

TLineDialogMessage TLineDialogModel::Accept() {
    if (FEdit) {
        if (!FEditedLine || ActiveAdapter() == nullptr) {
            return "err_addLine";
        }
        // The old line goes first, so that its port is free for the changed one.
        ActiveAdapter()->RemoveLine(FEditedLine->LineID);
    }
    TLineDialogMessage message = Validate();
    if (!message.empty()) {
        return message;
    }
    return Add();
}

void TLineDialogModel::BeginEdit() {
    // Clears any earlier choice, so OK stays disabled until SelectLineToEdit succeeds.
    FEdit = true;
    FEditedLine.reset();
}

std::vector<std::pair<std::uint32_t, std::string>> TLineDialogModel::EditableLines() const {
    std::vector<std::pair<std::uint32_t, std::string>> lines;
    if (ITreeDevice* adapter = ActiveAdapter()) {
        for (std::size_t i = 0; i < adapter->ChildCount(); ++i) {
            const ITreeInterface* line = adapter->Child(i);
            lines.emplace_back(line->TreeID(), line->name());
        }
    }
    return lines;
}

bool TLineDialogModel::SelectLineToEdit(std::uint32_t lineId) {
    FEditedLine.reset();
    ITreeDevice* adapter = ActiveAdapter();
    TLineInfo info;
    if (adapter == nullptr || !adapter->GetLineInfo(lineId, info)) {
        return false;
    }
    // Replays the cascade from the line's info by matching display texts. A type or protocol whose
    // text is not listed selects -1. The port number is set after the type step, which would
    // otherwise reset it to 1.
    LineTypeStep();
    SelectLineType(IndexOf(LineTypeItems(), FTexts.LineType(info.lineType)));
    FNumber = static_cast<int>(info.LineID);
    SelectProtocol(IndexOf(ProtocolItems(), FTexts.Protocol(info.protocol)));
    if (info.protocol == PT_VeltaPro) {
        // The stored rate is applied only if the offered list contains it; otherwise
        // BaudRateStep's choice stays.
        const int rate = IndexOf(FBaudRates, std::to_string(info.portBaudRate));
        if (rate >= 0) {
            FBaudRateIndex = rate;
        }
    }
    // The read-events value and the line info are set last, after SelectProtocol has reset the
    // box.
    FReadEvents = info.allowReadEvent;
    FEditedLine = info;
    return true;
}

TLastLineChoices TLineDialogModel::Remembered() const {
    TLastLineChoices last;
    if (ActiveAdapter() != nullptr) {
        last.Adapter = ActiveAdapter()->name();
    }
    const auto types = LineTypeItems();
    if (FLineTypeIndex >= 0 && FLineTypeIndex < static_cast<int>(types.size())) {
        last.LineType = types[static_cast<std::size_t>(FLineTypeIndex)];
    }
    // The number is always remembered, even for types that do not use it.
    last.Number = FNumber;
    const auto protocols = ProtocolItems();
    if (FProtocolIndex >= 0) {
        last.Protocol = protocols[static_cast<std::size_t>(FProtocolIndex)];
    }
    if (FBaudRateIndex >= 0 && FBaudRateIndex < static_cast<int>(FBaudRates.size())) {
        last.BaudRate = FBaudRates[static_cast<std::size_t>(FBaudRateIndex)];
    }
    last.ReadEvents = FReadEvents;
    return last;
}

void TLineDialogModel::Restore(const TLastLineChoices& last) {
    // Replays the cascade in order and stops at the first value that is missing or no longer
    // offered, leaving the lower steps at their defaults. Example: a remembered adapter name that
    // is no longer present changes nothing.
    const int adapter = last.Adapter ? IndexOf(AdapterItems(), *last.Adapter) : -1;
    if (adapter < 0) {
        return;
    }
    SelectAdapter(adapter);
    const int type = last.LineType ? IndexOf(LineTypeItems(), *last.LineType) : -1;
    if (type < 0) {
        return;
    }
    SelectLineType(type);
    if (!last.Number) {
        return;
    }
    // Set after SelectLineType, whose address step would otherwise reset it to 1 for RS.
    FNumber = *last.Number;
    const int protocol = last.Protocol ? IndexOf(ProtocolItems(), *last.Protocol) : -1;
    if (protocol < 0) {
        return;
    }
    SelectProtocol(protocol);
    // The rate is reapplied only for a protocol past the first one listed, and only if that rate
    // is still offered.
    if (protocol > 0 && last.BaudRate) {
        const int rate = IndexOf(FBaudRates, *last.BaudRate);
        if (rate >= 0) {
            FBaudRateIndex = rate;
        }
    }
    if (last.ReadEvents) {
        FReadEvents = *last.ReadEvents;
    }
}

std::vector<ITreeDevice*> ControllerAdapters(const TDeviceController& controller) {
    std::vector<ITreeDevice*> adapters;
    // Walks the controller's adapter list by index, keeping its order.
    for (std::size_t i = 0; i < controller.AdapterList().size(); ++i) {
        adapters.push_back(controller.AdapterByIndex(i));
    }
    return adapters;
}
