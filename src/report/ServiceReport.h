#pragma once
// The service report of a site: what was read from every device of a line or hub, and a
// summary of what needs the engineer's attention. Plain data, filled by
// BuildServiceReport and written as text, CSV or PDF by the writers beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TReportRow {
    std::string Name;
    std::string Value;
    std::string Color; // "#RRGGBB", empty when the row has no colour
    bool Extended = false;
    // The device's answer the value was decoded from, as hex digits; empty when none came.
    std::string Raw;
    // What a visit-to-visit comparison watches in the row (ReportRowKinds.h); empty for
    // the others.
    std::string Kind;
};

struct TReportElement {
    std::string Path;
    std::string Name;
    std::int32_t Type = 0;
    // The text of the element's state row, empty when it has none.
    std::string State;
    std::vector<TReportRow> Rows;
};

struct TReportDevice {
    std::string Path;
    std::int32_t Address = 0;
    std::int32_t Type = 0;
    std::string Name;    // the type's name without the version
    std::string Version; // firmware version text
    // Static information; -1 = not reported.
    std::int32_t SubVersion = -1;
    std::int32_t ConfigVersion = -1;
    std::int32_t ConfigMinVersion = -1;
    std::int32_t MonitorVersion = -1;
    bool Loader = false;
    bool Lost = false;
    std::vector<TReportElement> Elements;
};

// A device the run heard lost; FoundAgain when it came back before the report was made.
struct TReportLostDevice {
    std::string Path;
    std::int32_t Type = 0;
    std::string Version;
    std::string Time; // local time of the loss
    bool FoundAgain = false;
};

// Line-quality figures of the line or of one device, as the session counts them: each a
// caption and its value, in the order the counters give them.
struct TReportQualityEntry {
    std::string Path; // the line's or the device's path
    std::vector<std::pair<std::string, std::string>> Figures;
    // Set by whoever fills the figures, when they call for a look (with the reason).
    std::string Attention;
    // A device nobody counts frames of (behind a hub or a console): no figures, and this
    // text says so in their place.
    std::string NoCounters;
    // The same figures as numbers under names that do not depend on the language
    // ("polls", "missPercent" ...; ReportQuality.h), for comparing visits.
    std::vector<std::pair<std::string, double>> Measures;
};

enum class EReportAttention {
    StateNotNormal, // an element's state is an alarm or a fault
    Dusty,          // a detector's dustiness is above the limit
    SensorFault,    // a sensor reports fault flags
    DeviceLost,     // a device was lost during the run or is lost now
    LineQuality,    // the line's counters call for a look
    InLoader,       // a device sits in its firmware loader: it runs no program
};

struct TReportAttentionItem {
    EReportAttention Kind = EReportAttention::StateNotNormal;
    std::string Path;   // of the element or device
    std::string Object; // "device name / element name"
    std::string Detail; // the state text, the value against the limit ...
};

struct TServiceReport {
    std::string Site;    // what was read: the line or the hub
    std::string Created; // local date and time, "yyyy-mm-dd hh:nn:ss"
    std::string ProgramVersion;
    double DustinessLimit = 0;
    std::vector<TReportDevice> Devices;
    std::vector<TReportLostDevice> LostDuringRun;
    // Filled only when the sessions of the run keep line-quality counters.
    std::optional<std::vector<TReportQualityEntry>> LineQuality;
    std::vector<TReportAttentionItem> Attention;
};
