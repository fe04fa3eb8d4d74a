#pragma once
// The texts of the device information window, in its catalogue container
// "TfrmDeviceInfo": the window title, the column headers and the no-value texts. Russian is
// built in; the language file adds the translations.

#include <string>

class TLangContainer;

inline constexpr const char* DeviceInfoContainerName = "TfrmDeviceInfo";

// One column of the device table: its caption key, built-in caption and widths in pixels
// (design, minimum, maximum; 0 = no maximum).
struct TDeviceInfoColumn {
    const char* Key;
    const char* Caption;
    int Width;
    int MinWidth;
    int MaxWidth;
};
inline constexpr int DeviceInfoColumnCount = 13;
// The first of the line-quality columns; the ones before it are the device's own data.
inline constexpr int DeviceInfoFirstQualityColumn = 7;
extern const TDeviceInfoColumn DeviceInfoColumns[DeviceInfoColumnCount];

// The window's container of the process-wide catalogue, with its built-in texts.
TLangContainer& DeviceInfoLang();

std::string DeviceInfoTitle();
std::string DeviceInfoColumnCaption(int column);
// Shown for a version the device did not report.
std::string DeviceInfoNoValueText();
// Shown in the line-quality columns of a device whose line keeps no statistics (a hub's).
std::string DeviceInfoNoStatsText();
