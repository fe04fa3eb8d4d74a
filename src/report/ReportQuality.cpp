/*
 * Turns the line-quality counters into report rows. CollectReportQuality walks the devices in
 * order and finds the line each one is polled on. It takes that line's snapshot once from the
 * device's adapter when the adapter can give one, writes the line's row before its first device,
 * and reads each device's counters from the snapshot. LineQualityEntry and DeviceQualityEntry fill
 * text figures for display and numeric measures under fixed names. Only device entries get
 * attention text, from their shares of misses and checksum errors and from their losses.
 */
#include "report/ReportQuality.h"

#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/ItemNotFound.h"
#include "core/LineQualitySource.h"
#include "report/ReportTexts.h"

#include <charconv>
#include <utility>

namespace {

// One decimal, with a point whatever the locale.
std::string Decimal(double value) {
    // to_chars does not depend on the locale, so the decimal mark is always a point; with one
    // decimal, 12.34 becomes "12.3".
    char buffer[32];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer, end);
}

std::string Count(std::uint64_t value) {
    return std::to_string(value);
}

// Polls, misses, checksum errors, latency mean and max, losses: the figures a line and a
// device share. Latency is left empty while no answer was accepted.
std::vector<std::pair<std::string, std::string>> CommonFigures(const TQualityCounters& c) {
    // Latency.Count counts accepted answers. With none there is nothing to average, so the cells
    // stay empty instead of showing 0.0. Microseconds are divided by 1000 for milliseconds, so
    // MaxUs 12345 shows "12.3".
    const bool timed = c.Latency.Count > 0;
    return {
        {ReportText(EReportText::QualityPolls), Count(c.Polls)},
        {ReportText(EReportText::QualityMisses), Count(c.Misses)},
        {ReportText(EReportText::QualityCrcErrors), Count(c.CrcErrors)},
        {ReportText(EReportText::QualityLatencyMean),
         timed ? Decimal(c.Latency.MeanUs() / 1000.0) : std::string()},
        {ReportText(EReportText::QualityLatencyMax),
         timed ? Decimal(static_cast<double>(c.Latency.MaxUs) / 1000.0) : std::string()},
        {ReportText(EReportText::QualityLost), Count(c.Lost)},
    };
}

// "misses 12.5 % > 5.0 %" when the share of requests is above the limit, else nothing.
std::string AboveLimit(EReportText what, std::uint64_t count, std::uint64_t requests,
                       double limitPercent) {
    // With no requests there is no share, so the check is skipped instead of dividing by zero. For
    // example, 5 misses of 40 requests is 12.5 %, above a limit of 5.0, and gives "<text> 12.5 % >
    // 5.0 %". A share equal to the limit is not reported.
    if (requests == 0) {
        return {};
    }
    const double percent = 100.0 * static_cast<double>(count) / static_cast<double>(requests);
    if (percent <= limitPercent) {
        return {};
    }
    return ReportText(what) + " " + Decimal(percent) + " % > " + Decimal(limitPercent) + " %";
}

// The figures as numbers under fixed names, and the shares of misses and checksum errors.
std::vector<std::pair<std::string, double>> CommonMeasures(const TQualityCounters& c) {
    std::vector<std::pair<std::string, double>> measures{
        {QualityMeasurePolls, static_cast<double>(c.Polls)},
        {QualityMeasureMisses, static_cast<double>(c.Misses)},
        {QualityMeasureCrcErrors, static_cast<double>(c.CrcErrors)},
        {QualityMeasureLost, static_cast<double>(c.Lost)},
    };
    // The latency measures, and the two shares below, are added only when there is data to compute
    // them from. A reader of Measures must expect them to be absent, not zero.
    if (c.Latency.Count > 0) {
        measures.emplace_back(QualityMeasureLatencyMean, c.Latency.MeanUs() / 1000.0);
        measures.emplace_back(QualityMeasureLatencyMax,
                              static_cast<double>(c.Latency.MaxUs) / 1000.0);
    }
    if (const std::uint64_t requests = c.Requests(); requests > 0) {
        const double total = static_cast<double>(requests);
        measures.emplace_back(QualityMeasureMissPercent,
                              100.0 * static_cast<double>(c.Misses) / total);
        measures.emplace_back(QualityMeasureCrcPercent,
                              100.0 * static_cast<double>(c.CrcErrors) / total);
    }
    return measures;
}

// Joins non-empty parts with "; ", so an entry with a high miss share and losses reads "a; b". An
// entry with neither keeps an empty Attention.
void Append(std::string& text, const std::string& part) {
    if (!part.empty()) {
        text += (text.empty() ? "" : "; ") + part;
    }
}

// The line the device is polled on directly; nothing for one behind a console.
const ITreeInterface* LineOf(const TDevice& device) {
    // Only a device whose direct parent is at line level has a line. One with a console between it
    // and the line gets nullptr, and so no counters.
    const ITreeInterface* parent = device.Parent();
    return parent != nullptr && parent->level() == TEL_Line ? parent : nullptr;
}

} // namespace

TReportQualityEntry LineQualityEntry(const std::string& linePath,
                                     const TLineQualitySnapshot& line) {
    TReportQualityEntry entry;
    entry.Path = linePath;
    entry.Figures = CommonFigures(line.Line);
    entry.Measures = CommonMeasures(line.Line);
    // Only lines carry the busy share and the poll rate. BusyRatio is a fraction shown as per
    // cent, so 0.42 becomes "42.0".
    entry.Measures.emplace_back(QualityMeasureBusyPercent, 100.0 * line.BusyRatio());
    entry.Measures.emplace_back(QualityMeasurePollRate, line.PollsPerSecond());
    entry.Figures.emplace_back(ReportText(EReportText::QualityBusy),
                               Decimal(100.0 * line.BusyRatio()));
    entry.Figures.emplace_back(ReportText(EReportText::QualityPollRate),
                               Decimal(line.PollsPerSecond()));
    return entry;
}

TReportQualityEntry DeviceQualityEntry(const std::string& devicePath,
                                       const std::optional<TQualityCounters>& counters,
                                       const TQualityLimits& limits) {
    TReportQualityEntry entry;
    entry.Path = devicePath;
    // Without counters the entry holds only its path and the no-counters text. Figures and
    // Measures stay empty and no attention is raised.
    if (!counters) {
        entry.NoCounters = ReportText(EReportText::QualityNoCounters);
        return entry;
    }
    const TQualityCounters& c = *counters;
    entry.Figures = CommonFigures(c);
    entry.Measures = CommonMeasures(c);
    Append(entry.Attention,
           AboveLimit(EReportText::QualityMissRatio, c.Misses, c.Requests(), limits.MissPercent));
    Append(entry.Attention, AboveLimit(EReportText::QualityCrcRatio, c.CrcErrors, c.Requests(),
                                       limits.CrcErrorPercent));
    // Any loss at all is named, whatever the limits.
    if (c.Lost > 0) {
        Append(entry.Attention, ReportText(EReportText::QualityLostTimes) + ": " + Count(c.Lost));
    }
    return entry;
}

std::vector<TReportQualityEntry> CollectReportQuality(const TDeviceController& controller,
                                                      const std::vector<const TDevice*>& devices,
                                                      const TQualityLimits& limits) {
    // One snapshot per line, taken when the line first appears.
    std::vector<std::pair<const ITreeInterface*, std::optional<TLineQualitySnapshot>>> lines;
    std::vector<TReportQualityEntry> entries;
    for (const TDevice* device : devices) {
        const ITreeInterface* line = LineOf(*device);
        const std::optional<TLineQualitySnapshot>* snapshot = nullptr;
        if (line != nullptr) {
            for (const auto& [known, taken] : lines) {
                if (known == line) {
                    snapshot = &taken;
                }
            }
            // This is the first device on this line. The snapshot is asked of the device's adapter
            // only if it implements ILineQualitySource, and EItemNotFound from the lookup leaves
            // it empty. The result, empty or not, is remembered, so the line is asked once and its
            // row, when there is one, comes once, before this device's row.
            if (snapshot == nullptr) {
                std::optional<TLineQualitySnapshot> taken;
                try {
                    if (const auto* source = dynamic_cast<const ILineQualitySource*>(
                            controller.AdapterByID(device->AdapterID()))) {
                        taken = source->LineQuality(line->TreeID());
                    }
                } catch (const EItemNotFound&) {
                }
                if (taken) {
                    entries.push_back(LineQualityEntry(line->GetPath(), *taken));
                }
                lines.emplace_back(line, std::move(taken));
                // Points into lines. A later emplace_back may move its elements, but the pointer
                // is used only for this device, before the next append.
                snapshot = &lines.back().second;
            }
        }
        std::optional<TQualityCounters> counters;
        if (snapshot != nullptr && *snapshot) {
            // A device on a line without a snapshot keeps empty counters and so gets the
            // no-counters row. Otherwise DeviceQuality looks it up in the snapshot by its tree ID.
            counters = DeviceQuality(**snapshot, static_cast<int>(device->TreeID()));
        }
        entries.push_back(DeviceQualityEntry(device->GetPath(), counters, limits));
    }
    return entries;
}
