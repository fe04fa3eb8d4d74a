#pragma once
// TDeviceInfoList: the rows of the device information window, one per device the program
// knows on every line of every data source, with its tree address, name and versions. It
// follows the controller while it lives: a device found is appended (devices already
// listed are kept where they are), a device lost is taken out. Toolkit-free; the window
// shows it through an observer.

#include "core/CallBackInterfaces.h"
#include "line/LineQuality.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TDeviceController;
class ITreeDevice;
class ITreeInterface;
class TDevice;

struct TDeviceListData {
    std::int32_t AdapterID = 0;
    std::int32_t DeviceID = 0;
    std::int32_t LineID = 0;
    std::string Address; // "[" + path + "]"
    std::string Name;
    std::string Version;
    std::string DevVersion;
    std::string ConfigVer;
    std::string ConfigMinVer;
    std::string MonVersion;
    // Line quality: the device's address on its line (-1 when it is not polled directly,
    // as under a console), its counters when its data source keeps statistics of the line,
    // and their texts in the order of the window's quality columns.
    std::int32_t LineAddress = -1;
    bool HasQuality = false;
    TQualityCounters Quality;
    std::array<std::string, 6> QualityTexts;
};

// Told before and after every change of the rows, so that a view can follow row by row.
class IDeviceInfoObserver {
public:
    virtual ~IDeviceInfoObserver() = default;
    virtual void RowAboutToBeAppended(std::size_t row) = 0;
    virtual void RowAppended() = 0;
    virtual void RowAboutToBeRemoved(std::size_t row) = 0;
    virtual void RowRemoved() = 0;
    virtual void AboutToBeCleared() = 0;
    virtual void Cleared() = 0;
};

class TDeviceInfoList {
public:
    // Registers with the controller for devices found and lost. `decimalSeparator` is the
    // user's, used in the version texts.
    TDeviceInfoList(TDeviceController& controller, std::string decimalSeparator);
    ~TDeviceInfoList();
    TDeviceInfoList(const TDeviceInfoList&) = delete;
    TDeviceInfoList& operator=(const TDeviceInfoList&) = delete;

    void SetObserver(IDeviceInfoObserver* observer) { FObserver = observer; }

    // Empties the list and lists the devices of every data source in display order.
    void Fill();
    // Appends the devices of one data source that are not listed yet.
    void FillAdapter(const ITreeDevice& adapter);

    const std::vector<TDeviceListData>& Rows() const { return FRows; }
    // Takes the line-quality counters of every row afresh from its data source; true when
    // a text of a row changed.
    bool RefreshQuality();
    // The quality texts of a row from its counters: polls, misses, CRC errors, mean and
    // largest latency in milliseconds, times lost; the no-statistics text for each when
    // the row has none.
    static std::array<std::string, 6> QualityTexts(const TDeviceListData& row,
                                                   const std::string& decimalSeparator);
    // The device paths listed.
    const std::vector<std::string>& Devices() const { return FDevices; }

    // The row of a device: its address, names and version texts.
    static TDeviceListData MakeRow(const TDevice& device, std::int32_t adapterID,
                                   std::int32_t lineID, const std::string& decimalSeparator);
    // "<НЕТ ЗНАЧЕНИЯ>" for a negative number, else hundredths as "%5.2f" without the blanks,
    // with the separator given: 312 -> "3.12".
    static std::string VersionText(std::int32_t version, const std::string& decimalSeparator);
    // The firmware version, followed by the sub-version when the device reported one:
    // "2.05" and 3 -> "2.05.3".
    static std::string DevVersionText(const std::string& version, std::int32_t subVersion,
                                      const std::string& decimalSeparator);

private:
    void Walk(const ITreeInterface& node, std::int32_t adapterID, std::int32_t lineID);
    void Append(TDeviceListData row, std::string path);
    void DeviceFound(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                     const std::string& deviceVersion, const std::string& path);
    void DeviceLost(std::int32_t AdapterId, std::int32_t ID, std::int32_t deviceType,
                    const std::string& deviceVersion, const std::string& path);

    TDeviceController& FController;
    std::string FDecimalSeparator;
    IDeviceInfoObserver* FObserver = nullptr;
    std::vector<TDeviceListData> FRows;
    std::vector<std::string> FDevices;
};
