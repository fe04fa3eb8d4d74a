#pragma once
// What changed at a site between two visits: a pure function of two snapshots. Devices
// are matched by their path (line and address); a device gone from one address and one of
// the same type and the same versions and static information come at another address of
// the same line has moved (the devices report no serial number, so this is what tells a
// device). The same address with another type is a replaced device; the same type with
// other versions is a firmware or configuration change. Findings are matched by their kind
// and path; rows by element and name, and only the rows of the kinds ReportRowKinds.h
// names, when their numbers moved further than the thresholds.

#include "report/ReportSettings.h"
#include "report/Snapshot.h"

#include <string>
#include <vector>

enum class ESnapshotChange {
    DeviceRemoved,
    DeviceAdded,
    DeviceMoved,
    DeviceReplaced,
    Firmware,      // version, sub-version or monitor version
    Configuration, // configuration version (current or minimal)
    RowChanged,
    FindingNew,
    FindingCleared,
    FindingOpen, // still open: no change, listed so that the list is complete
    LineQuality,
};

// The fields a moved device, a firmware or a configuration change names in What.
inline constexpr const char* ChangeFieldAddress = "address";
inline constexpr const char* ChangeFieldVersion = "version";
inline constexpr const char* ChangeFieldSubVersion = "sub";
inline constexpr const char* ChangeFieldMonitor = "monitor";
inline constexpr const char* ChangeFieldConfig = "config";
inline constexpr const char* ChangeFieldConfigMin = "configMin";

struct TSnapshotChange {
    ESnapshotChange Kind = ESnapshotChange::DeviceAdded;
    std::string Path;    // where it is now; for what is gone, where it was
    std::string OldPath; // a moved device: where it was
    std::string Object;  // "device name [path]", " / element" for rows and findings
    // A firmware or configuration change: the field (ChangeField...); a row: its name; a
    // finding: its kind (AttentionKindName); the line quality: the measure's name.
    std::string What;
    std::string RowKind; // a row's kind (ReportRowKinds.h)
    std::string Old;     // the value before, or the device as it was
    std::string New;     // the value now, or the device as it is
};

struct TSnapshotComparison {
    // Not empty when the two cannot be compared (formats of different versions); nothing
    // else is filled then.
    std::string Refused;
    std::string Site;
    std::string OldCreated;
    std::string NewCreated;
    std::vector<TSnapshotChange> Changes; // in the order of ESnapshotChange
    // True when nothing but findings still open is listed.
    bool NothingChanged() const;
};

TSnapshotComparison CompareSnapshots(const TSiteSnapshot& older, const TSiteSnapshot& newer,
                                     const TCompareThresholds& thresholds);

// The name of a kind of change in JSON ("deviceAdded", "firmware", "findingNew" ...).
const char* SnapshotChangeName(ESnapshotChange kind);
