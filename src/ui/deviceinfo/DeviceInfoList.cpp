#include "ui/deviceinfo/DeviceInfoList.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/ItemNotFound.h"
#include "core/LineQualitySource.h"
#include "ui/deviceinfo/DeviceInfoTexts.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

TDeviceInfoList::TDeviceInfoList(TDeviceController& controller, std::string decimalSeparator)
    : FController(controller), FDecimalSeparator(std::move(decimalSeparator)) {
    FController.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TDeviceInfoList::DeviceFound));
    FController.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TDeviceInfoList::DeviceLost));
}

TDeviceInfoList::~TDeviceInfoList() {
    FController.RemoveFindDeviceListener(
        TOnAddNewElement::Bind(this, &TDeviceInfoList::DeviceFound));
    FController.RemoveLostDeviceListener(
        TOnAddNewElement::Bind(this, &TDeviceInfoList::DeviceLost));
}

std::string TDeviceInfoList::VersionText(std::int32_t version,
                                         const std::string& decimalSeparator) {
    if (version < 0) {
        return DeviceInfoNoValueText();
    }
    // to_chars, unlike printf, keeps the point whatever locale the program runs in.
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, version / 100.0, std::chars_format::fixed, 2)
            .ptr;
    std::string text(buffer, end);
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text;
}

std::string TDeviceInfoList::DevVersionText(const std::string& version, std::int32_t subVersion,
                                            const std::string& decimalSeparator) {
    if (subVersion < 0) {
        return version;
    }
    return version + decimalSeparator + std::to_string(subVersion);
}

TDeviceListData TDeviceInfoList::MakeRow(const TDevice& device, std::int32_t adapterID,
                                         std::int32_t lineID, const std::string& decimalSeparator) {
    const TDeviceStaticInfo& info = device.StaticInfo();
    TDeviceListData row;
    row.AdapterID = adapterID;
    row.LineID = lineID;
    row.DeviceID = device.DeviceID();
    row.Name = device.NameOnly();
    row.Version = device.DeviceVersion();
    row.Address = "[" + device.GetPath() + "]";
    row.DevVersion = DevVersionText(row.Version, info.SubVersion(), decimalSeparator);
    row.ConfigVer = VersionText(info.ConfigVersion(), decimalSeparator);
    row.ConfigMinVer = VersionText(info.ConfigMinVersion(), decimalSeparator);
    row.MonVersion = VersionText(info.MonitorVersion(), decimalSeparator);
    if (device.Parent() != nullptr && device.Parent()->level() == TEL_Line) {
        row.LineAddress = static_cast<std::int32_t>(device.TreeID());
    }
    row.QualityTexts = QualityTexts(row, decimalSeparator);
    return row;
}

std::array<std::string, 6> TDeviceInfoList::QualityTexts(const TDeviceListData& row,
                                                         const std::string& decimalSeparator) {
    std::array<std::string, 6> texts;
    if (!row.HasQuality) {
        texts.fill(DeviceInfoNoStatsText());
        return texts;
    }
    const TQualityCounters& q = row.Quality;
    auto milliseconds = [&](double us) {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, us / 1000.0, std::chars_format::fixed, 1)
                .ptr;
        std::string text(buffer, end);
        if (const auto point = text.find('.'); point != std::string::npos) {
            text.replace(point, 1, decimalSeparator);
        }
        return text;
    };
    texts[0] = std::to_string(q.Polls);
    texts[1] = std::to_string(q.Misses);
    texts[2] = std::to_string(q.CrcErrors);
    texts[3] = q.Latency.Count > 0 ? milliseconds(q.Latency.MeanUs()) : std::string();
    texts[4] = q.Latency.Count > 0 ? milliseconds(static_cast<double>(q.Latency.MaxUs)) : "";
    texts[5] = std::to_string(q.Lost);
    return texts;
}

bool TDeviceInfoList::RefreshQuality() {
    bool changed = false;
    // One snapshot per line, however many of its devices are listed.
    std::vector<
        std::pair<std::pair<std::int32_t, std::int32_t>, std::optional<TLineQualitySnapshot>>>
        lines;
    auto snapshotOf = [&](std::int32_t adapterID,
                          std::int32_t lineID) -> const std::optional<TLineQualitySnapshot>& {
        const std::pair key{adapterID, lineID};
        for (const auto& [k, snapshot] : lines) {
            if (k == key) {
                return snapshot;
            }
        }
        std::optional<TLineQualitySnapshot> snapshot;
        try {
            const auto* source =
                dynamic_cast<const ILineQualitySource*>(FController.AdapterByID(adapterID));
            if (source != nullptr) {
                snapshot = source->LineQuality(static_cast<std::uint32_t>(lineID));
            }
        } catch (const EItemNotFound&) {
        }
        lines.emplace_back(key, std::move(snapshot));
        return lines.back().second;
    };
    for (TDeviceListData& row : FRows) {
        const std::optional<TLineQualitySnapshot>* line =
            row.LineAddress >= 0 ? &snapshotOf(row.AdapterID, row.LineID) : nullptr;
        row.HasQuality = line != nullptr && line->has_value();
        row.Quality = row.HasQuality
                          ? (**line).Devices[static_cast<std::size_t>(row.LineAddress & 0x7F)]
                          : TQualityCounters{};
        auto texts = QualityTexts(row, FDecimalSeparator);
        if (texts != row.QualityTexts) {
            row.QualityTexts = std::move(texts);
            changed = true;
        }
    }
    return changed;
}

void TDeviceInfoList::Fill() {
    if (FObserver != nullptr) {
        FObserver->AboutToBeCleared();
    }
    FRows.clear();
    FDevices.clear();
    if (FObserver != nullptr) {
        FObserver->Cleared();
    }
    for (std::size_t i = 0; i < FController.AdapterList().size(); ++i) {
        FillAdapter(*FController.AdapterByIndex(i));
    }
}

void TDeviceInfoList::FillAdapter(const ITreeDevice& adapter) {
    const auto adapterID = static_cast<std::int32_t>(adapter.TreeID());
    for (const auto& line : adapter.Childs()) {
        Walk(*line, adapterID, static_cast<std::int32_t>(line->TreeID()));
    }
}

void TDeviceInfoList::Walk(const ITreeInterface& node, std::int32_t adapterID,
                           std::int32_t lineID) {
    for (const auto& child : node.Childs()) {
        if (child->level() != TEL_Device) {
            continue;
        }
        // A lost device stays in the tree until it comes back; it is not listed meanwhile,
        // as it was taken out of the list when it was lost. The devices under a listed
        // console are walked too, so that one hooked to it later is found.
        const auto* device = dynamic_cast<const TDevice*>(child.get());
        std::string path = child->GetPath();
        if (device != nullptr && !device->isLost() &&
            std::find(FDevices.begin(), FDevices.end(), path) == FDevices.end()) {
            Append(MakeRow(*device, adapterID, lineID, FDecimalSeparator), std::move(path));
        }
        Walk(*child, adapterID, lineID);
    }
}

void TDeviceInfoList::Append(TDeviceListData row, std::string path) {
    const std::size_t at = FRows.size();
    if (FObserver != nullptr) {
        FObserver->RowAboutToBeAppended(at);
    }
    FDevices.push_back(std::move(path));
    FRows.push_back(std::move(row));
    if (FObserver != nullptr) {
        FObserver->RowAppended();
    }
}

void TDeviceInfoList::DeviceFound(std::int32_t AdapterId, std::int32_t, std::int32_t,
                                  const std::string&, const std::string&) {
    const ITreeDevice* adapter = nullptr;
    try {
        adapter = FController.AdapterByID(AdapterId);
    } catch (const EItemNotFound&) {
        return;
    }
    if (adapter != nullptr) {
        FillAdapter(*adapter);
    }
}

void TDeviceInfoList::DeviceLost(std::int32_t AdapterId, std::int32_t, std::int32_t,
                                 const std::string&, const std::string& path) {
    const auto listed = std::find(FDevices.begin(), FDevices.end(), path);
    if (listed == FDevices.end()) {
        return;
    }
    FDevices.erase(listed);
    // The row is found by its address: the loss names the device by its tree id and path,
    // while the row holds the device's handle.
    const std::string address = "[" + path + "]";
    const auto row = std::find_if(FRows.begin(), FRows.end(), [&](const TDeviceListData& r) {
        return r.AdapterID == AdapterId && r.Address == address;
    });
    if (row == FRows.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(row - FRows.begin());
    if (FObserver != nullptr) {
        FObserver->RowAboutToBeRemoved(index);
    }
    FRows.erase(row);
    if (FObserver != nullptr) {
        FObserver->RowRemoved();
    }
}
