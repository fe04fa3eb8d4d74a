/*
 * Compares two service reports and lists each difference as a TSnapshotChange. CompareSnapshots
 * checks that the format versions match, then hands both reports to TComparer. Its Run walks the
 * devices, then the findings, then the line quality, appending to the result's list as it goes.
 * Devices has to come first: it records which device paths moved, were removed or were replaced,
 * and Findings uses those records to carry findings along with moved devices and to drop findings
 * that left with their device. Run ends with a stable sort by kind, so changes of one kind keep
 * the order in which they were found.
 */
#include "report/SnapshotCompare.h"

#include "report/ReportJson.h"
#include "report/ReportQuality.h"
#include "report/ReportRowKinds.h"
#include "report/ReportTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

// The number a row shows ("22,5 %", "12.40 В"); nothing when it starts with no number.
std::string NumberText(double value) {
    // Fixed notation with two decimals: 22.5 becomes "22.50" and 3 becomes "3.00". The text comes
    // from std::to_chars, so it does not depend on the locale.
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
    return std::string(buffer, end);
}

// The line part of a device path is everything before the last "/", so "L1/17" gives "L1". A path
// with no "/" gives the empty string, which means any two such paths count as the same line.
std::string LineOf(const std::string& devicePath) {
    const auto slash = devicePath.rfind('/');
    return slash == std::string::npos ? std::string() : devicePath.substr(0, slash);
}

// For example, a device of type 5 with version "1.2" gives "Name (5, 1.2)". Used as the Old and
// New text of removed, added and replaced devices.
std::string DeviceText(const TReportDevice& d) {
    return d.Name + " (" + std::to_string(d.Type) + ", " + d.Version + ")";
}

// The Object text of every change made through Add: "Name [L1/17]".
std::string DeviceObject(const TReportDevice& d) {
    return d.Name + " [" + d.Path + "]";
}

// The same device by what it reports of itself.
bool SameIdentity(const TReportDevice& a, const TReportDevice& b) {
    // Neither Address nor Path is compared, so a device found at another address can still match
    // itself. Name is not compared either.
    return a.Type == b.Type && a.Version == b.Version && a.SubVersion == b.SubVersion &&
           a.MonitorVersion == b.MonitorVersion && a.ConfigVersion == b.ConfigVersion &&
           a.ConfigMinVersion == b.ConfigMinVersion && a.Loader == b.Loader;
}

// Dustiness and voltage are judged by absolute difference. Resistance uses ResistancePercent, and
// every other kind uses AdcPercent, as a change relative to the earlier value. Example: from 10 to
// 12 is a 20% step, which is over a 15% limit.
bool Over(const std::string& kind, double before, double now, const TCompareThresholds& t) {
    const double step = std::fabs(now - before);
    if (kind == RowKindDustiness) {
        return step > t.Dustiness;
    }
    if (kind == RowKindVoltage) {
        return step > t.Voltage;
    }
    const double percent = kind == RowKindResistance ? t.ResistancePercent : t.AdcPercent;
    // A relative step cannot be taken from zero, so any move away from 0 counts as over.
    if (before == 0) {
        return step > 0;
    }
    return 100.0 * step / std::fabs(before) > percent;
}

// Returns the first measure with this name, or nothing when the entry lacks it.
std::optional<double> Measure(const TReportQualityEntry& entry, const std::string& name) {
    for (const auto& [key, value] : entry.Measures) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Holds references to both reports, the thresholds and the output list, so the comparer must not
// outlive them. The path maps and sets below carry state from Devices to Findings.
class TComparer {
public:
    TComparer(const TServiceReport& older, const TServiceReport& newer,
              const TCompareThresholds& thresholds, std::vector<TSnapshotChange>& out)
        : FOld(older), FNew(newer), FT(thresholds), FOut(out) {}

    void Run() {
        Devices();
        Findings();
        Quality();
        // Stable, so changes of one kind keep the order they were added in. For rows, that is the
        // order of devices and elements in the newer report.
        std::stable_sort(FOut.begin(), FOut.end(),
                         [](const TSnapshotChange& a, const TSnapshotChange& b) {
                             return static_cast<int>(a.Kind) < static_cast<int>(b.Kind);
                         });
    }

private:
    void Devices() {
        // Indexes both reports by path. emplace keeps the first device when two devices share a
        // path.
        std::map<std::string, const TReportDevice*> oldByPath;
        std::map<std::string, const TReportDevice*> newByPath;
        for (const TReportDevice& d : FOld.Devices) {
            oldByPath.emplace(d.Path, &d);
        }
        for (const TReportDevice& d : FNew.Devices) {
            newByPath.emplace(d.Path, &d);
        }
        // Devices of the earlier visit with no device at their path now. Each is a candidate for a
        // move; those not claimed by a move become removals.
        std::vector<const TReportDevice*> gone;
        for (const TReportDevice& d : FOld.Devices) {
            if (newByPath.count(d.Path) == 0) {
                gone.push_back(&d);
            }
        }
        std::set<const TReportDevice*> movedFrom;
        for (const TReportDevice& now : FNew.Devices) {
            const auto before = oldByPath.find(now.Path);
            if (before != oldByPath.end()) {
                Same(*before->second, now);
                continue;
            }
            // A move needs a gone device that is not yet claimed, sits on the same line and has
            // the same identity. movedFrom keeps one old device from being matched to two new
            // ones.
            const auto from = std::find_if(gone.begin(), gone.end(), [&](const TReportDevice* d) {
                return movedFrom.count(d) == 0 && LineOf(d->Path) == LineOf(now.Path) &&
                       SameIdentity(*d, now);
            });
            if (from != gone.end()) {
                movedFrom.insert(*from);
                FMovedPaths[(*from)->Path] = now.Path;
                // Add returns a reference into FOut, so OldPath must be set here, before Rows adds
                // more changes and may reallocate the list.
                Add(ESnapshotChange::DeviceMoved, now, ChangeFieldAddress,
                    std::to_string((*from)->Address), std::to_string(now.Address))
                    .OldPath = (*from)->Path;
                Rows(**from, now);
                continue;
            }
            Add(ESnapshotChange::DeviceAdded, now, "", "", DeviceText(now));
        }
        // Handled after the loop, once every move has been claimed; only unclaimed gone devices
        // count as removed.
        for (const TReportDevice* d : gone) {
            if (movedFrom.count(d) == 0) {
                FRemovedPaths.insert(d->Path);
                Add(ESnapshotChange::DeviceRemoved, *d, "", DeviceText(*d), "");
            }
        }
    }

    void Same(const TReportDevice& before, const TReportDevice& now) {
        // A changed type at the same path is a replacement. Versions and rows are not compared
        // then, and the path is recorded so that Findings drops the old device's findings.
        if (before.Type != now.Type) {
            FReplacedPaths.insert(now.Path);
            Add(ESnapshotChange::DeviceReplaced, now, "", DeviceText(before), DeviceText(now));
            return;
        }
        if (before.Version != now.Version) {
            Add(ESnapshotChange::Firmware, now, ChangeFieldVersion, before.Version, now.Version);
        }
        // Integer versions with hundredths are shown through ReportVersionText. Other integers are
        // shown as decimal numbers, with a negative value shown as empty text.
        const auto versions = [&](ESnapshotChange kind, const char* field, std::int32_t a,
                                  std::int32_t b, bool hundredths) {
            if (a != b) {
                const auto text = [&](std::int32_t v) {
                    return hundredths ? ReportVersionText(v)
                                      : (v < 0 ? std::string() : std::to_string(v));
                };
                Add(kind, now, field, text(a), text(b));
            }
        };
        versions(ESnapshotChange::Firmware, ChangeFieldSubVersion, before.SubVersion,
                 now.SubVersion, false);
        versions(ESnapshotChange::Firmware, ChangeFieldMonitor, before.MonitorVersion,
                 now.MonitorVersion, true);
        versions(ESnapshotChange::Configuration, ChangeFieldConfig, before.ConfigVersion,
                 now.ConfigVersion, true);
        versions(ESnapshotChange::Configuration, ChangeFieldConfigMin, before.ConfigMinVersion,
                 now.ConfigMinVersion, true);
        Rows(before, now);
    }

    // The watched rows of the elements both have, matched by the element's place under its
    // device and the row's name.
    void Rows(const TReportDevice& before, const TReportDevice& now) {
        if (before.Lost || now.Lost) {
            return; // a lost device's rows hold no readings
        }
        for (const TReportElement& e : now.Elements) {
            // Strips the device path by length to get the element's place under its device. For
            // example, "L1/3/2" under "L1/3" gives "/2". A device moved to "L1/5" then matches its
            // element "L1/5/2" by the same "/2".
            const std::string place = e.Path.substr(std::min(e.Path.size(), now.Path.size()));
            const auto old = std::find_if(
                before.Elements.begin(), before.Elements.end(), [&](const TReportElement& o) {
                    return o.Path.substr(std::min(o.Path.size(), before.Path.size())) == place;
                });
            if (old == before.Elements.end()) {
                continue;
            }
            for (const TReportRow& row : e.Rows) {
                const auto was =
                    std::find_if(old->Rows.begin(), old->Rows.end(),
                                 [&](const TReportRow& r) { return r.Name == row.Name; });
                if (was == old->Rows.end()) {
                    continue;
                }
                // The newer row's kind wins. The older row's kind is used only when the newer row
                // has none. A row with no kind in either report is not watched.
                const std::string kind = !row.Kind.empty() ? row.Kind : was->Kind;
                if (kind.empty()) {
                    continue;
                }
                const auto a = ReportRowNumber(was->Value);
                const auto b = ReportRowNumber(row.Value);
                // Both values must read as numbers; a row that shows text on either visit is
                // skipped.
                if (a && b && Over(kind, *a, *b, FT)) {
                    TSnapshotChange& c =
                        Add(ESnapshotChange::RowChanged, now, row.Name, was->Value, row.Value);
                    // The change points at the element rather than at the device that Add filled
                    // in.
                    c.Path = e.Path;
                    c.Object = DeviceObject(now) + " / " + e.Name;
                    c.RowKind = kind;
                }
            }
        }
    }

    // The path a finding of the earlier visit has now: a moved device's findings move
    // with it.
    std::string PathNow(const std::string& path) const {
        // Prefix test with "/" appended, so a move from "L1/3" rewrites "L1/3" and "L1/3/2" but
        // not "L1/30". The first moved path that matches wins, in map order.
        for (const auto& [from, to] : FMovedPaths) {
            if (path == from || path.rfind(from + "/", 0) == 0) {
                return to + path.substr(from.size());
            }
        }
        return path;
    }

    // True when the path is one of the device paths or lies below one of them. Uses the same
    // "/"-bounded prefix test as PathNow.
    bool UnderAny(const std::string& path, const std::set<std::string>& devices) const {
        return std::any_of(devices.begin(), devices.end(), [&](const std::string& d) {
            return path == d || path.rfind(d + "/", 0) == 0;
        });
    }

    void Findings() {
        using TKey = std::pair<int, std::string>;
        struct TFound {
            std::string Object;
            std::string Detail;
        };
        // Groups items by kind and path. Items of the same key are merged into one, with their
        // details joined by "; ", so one device and kind gives one change however many items it
        // had.
        const auto collect = [](const std::vector<TReportAttentionItem>& items, auto&& pathOf) {
            std::vector<std::pair<TKey, TFound>> found;
            for (const TReportAttentionItem& item : items) {
                const TKey key{static_cast<int>(item.Kind), pathOf(item.Path)};
                const auto same = std::find_if(found.begin(), found.end(),
                                               [&](const auto& f) { return f.first == key; });
                if (same != found.end()) {
                    same->second.Detail += "; " + item.Detail;
                } else {
                    found.push_back({key, {item.Object, item.Detail}});
                }
            }
            return found;
        };
        // Older paths are translated through FMovedPaths, so a finding of a moved device matches
        // its finding at the new address instead of showing as cleared and new.
        const auto before =
            collect(FOld.Attention, [&](const std::string& p) { return PathNow(p); });
        const auto now = collect(FNew.Attention, [](const std::string& p) { return p; });
        const auto find = [](const auto& list, const TKey& key) {
            return std::find_if(list.begin(), list.end(),
                                [&](const auto& f) { return f.first == key; });
        };
        // Every finding of the newer visit is listed: as new when it has no match, otherwise as
        // still open, with the earlier detail in Old.
        for (const auto& [key, f] : now) {
            const auto was = find(before, key);
            TSnapshotChange c;
            c.Kind =
                was == before.end() ? ESnapshotChange::FindingNew : ESnapshotChange::FindingOpen;
            c.Path = key.second;
            c.Object = f.Object;
            c.What = AttentionKindName(static_cast<EReportAttention>(key.first));
            c.Old = was == before.end() ? std::string() : was->second.Detail;
            c.New = f.Detail;
            FOut.push_back(std::move(c));
        }
        for (const auto& [key, f] : before) {
            // A removed or replaced device's findings leave with it: its change says so.
            if (find(now, key) != now.end() || UnderAny(key.second, FRemovedPaths) ||
                UnderAny(key.second, FReplacedPaths)) {
                continue;
            }
            TSnapshotChange c;
            c.Kind = ESnapshotChange::FindingCleared;
            c.Path = key.second;
            c.Object = f.Object;
            c.What = AttentionKindName(static_cast<EReportAttention>(key.first));
            c.Old = f.Detail;
            FOut.push_back(std::move(c));
        }
    }

    void Quality() {
        // Line quality is compared only when both reports carry it.
        if (!FOld.LineQuality || !FNew.LineQuality) {
            return;
        }
        for (const TReportQualityEntry& now : *FNew.LineQuality) {
            const auto before =
                std::find_if(FOld.LineQuality->begin(), FOld.LineQuality->end(),
                             [&](const TReportQualityEntry& e) { return e.Path == now.Path; });
            if (before == FOld.LineQuality->end()) {
                continue;
            }
            // A line's own misses count every empty address the search asked, so that its
            // share follows how many devices there are: only its devices' shares are
            // compared.
            const bool device =
                std::any_of(FNew.Devices.begin(), FNew.Devices.end(),
                            [&](const TReportDevice& d) { return d.Path == now.Path; });
            // Each limit is compared with the absolute difference in the measure's own unit.
            // Example: CRC share 1.0 to 3.5 is a step of 2.5, which is over a limit of 2.
            const std::pair<const char*, double> watched[] = {
                {QualityMeasureMissPercent, FT.MissPercent},
                {QualityMeasureCrcPercent, FT.CrcPercent},
                {QualityMeasureLatencyMean, FT.LatencyMs}};
            for (const auto& [name, limit] : watched) {
                // The miss share is skipped for entries whose path is not a device path in the
                // newer report.
                if (!device && std::string(name) == QualityMeasureMissPercent) {
                    continue;
                }
                const auto a = Measure(*before, name);
                const auto b = Measure(now, name);
                if (a && b && std::fabs(*b - *a) > limit) {
                    TSnapshotChange c;
                    c.Kind = ESnapshotChange::LineQuality;
                    c.Path = now.Path;
                    c.Object = now.Path;
                    c.What = name;
                    c.Old = NumberText(*a);
                    c.New = NumberText(*b);
                    FOut.push_back(std::move(c));
                }
            }
        }
    }

    // Fills Path and Object from the device and returns the element just appended. The reference
    // is valid only until the next push into FOut.
    TSnapshotChange& Add(ESnapshotChange kind, const TReportDevice& device, std::string what,
                         std::string before, std::string now) {
        TSnapshotChange c;
        c.Kind = kind;
        c.Path = device.Path;
        c.Object = DeviceObject(device);
        c.What = std::move(what);
        c.Old = std::move(before);
        c.New = std::move(now);
        FOut.push_back(std::move(c));
        return FOut.back();
    }

    const TServiceReport& FOld;
    const TServiceReport& FNew;
    const TCompareThresholds& FT;
    std::vector<TSnapshotChange>& FOut;
    // Filled by Devices and read by PathNow. FRemovedPaths and FReplacedPaths let Findings skip
    // findings that left with their device.
    std::map<std::string, std::string> FMovedPaths; // old device path -> new
    std::set<std::string> FRemovedPaths;
    std::set<std::string> FReplacedPaths;
};

} // namespace

bool TSnapshotComparison::NothingChanged() const {
    // An empty list also counts as nothing changed.
    return std::all_of(Changes.begin(), Changes.end(), [](const TSnapshotChange& c) {
        return c.Kind == ESnapshotChange::FindingOpen;
    });
}

TSnapshotComparison CompareSnapshots(const TSiteSnapshot& older, const TSiteSnapshot& newer,
                                     const TCompareThresholds& thresholds) {
    TSnapshotComparison result;
    // Version mismatch: only Refused is filled, and Site, the times and Changes stay empty.
    if (older.Version != newer.Version) {
        result.Refused = "the snapshots are of format versions " + std::to_string(older.Version) +
                         " and " + std::to_string(newer.Version) +
                         "; only snapshots of one version can be compared";
        return result;
    }
    // The site name comes from the newer snapshot.
    result.Site = newer.SiteName;
    result.OldCreated = older.Report.Created;
    result.NewCreated = newer.Report.Created;
    TComparer(older.Report, newer.Report, thresholds, result.Changes).Run();
    return result;
}

const char* SnapshotChangeName(ESnapshotChange kind) {
    switch (kind) {
    case ESnapshotChange::DeviceRemoved:
        return "deviceRemoved";
    case ESnapshotChange::DeviceAdded:
        return "deviceAdded";
    case ESnapshotChange::DeviceMoved:
        return "deviceMoved";
    case ESnapshotChange::DeviceReplaced:
        return "deviceReplaced";
    case ESnapshotChange::Firmware:
        return "firmware";
    case ESnapshotChange::Configuration:
        return "configuration";
    case ESnapshotChange::RowChanged:
        return "row";
    case ESnapshotChange::FindingNew:
        return "findingNew";
    case ESnapshotChange::FindingCleared:
        return "findingCleared";
    case ESnapshotChange::FindingOpen:
        return "findingOpen";
    case ESnapshotChange::LineQuality:
        return "lineQuality";
    }
    // Reached only for a value outside the enumeration; returns empty text.
    return "";
}
