/*
 * Runs "report". It scans a line or hub once, builds a service report of the devices found, keeps
 * it as a snapshot in the site's folder and writes it together with the changes since an earlier
 * snapshot. RunCliReport creates the Qt application and hands hooks to RunCliOnLine or
 * RunCliOnHub. Started keeps the controller and settings path and starts a lost-device log,
 * Scanned builds, stores, compares and writes, and Closing drops the log. Scanned looks for the
 * earlier snapshot before writing the new one, so the newest one found is from a previous run.
 */
#include "CliReport.h"

#include "CliRun.h"
#include "CliShared.h"
#include "HubRun.h"
#include "core/Device.h"
#include "descriptions/StateParser.h"
#include "report/LostDeviceLog.h"
#include "report/ReportBuilder.h"
#include "report/ReportCsv.h"
#include "report/ReportJson.h"
#include "report/ReportPdf.h"
#include "report/ReportPlainText.h"
#include "report/ReportQuality.h"
#include "report/ReportSettings.h"
#include "report/Snapshot.h"
#include "report/SnapshotCompareWriters.h"
#include "report/StateKinds.h"
#include "support/IniSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// Examples: "--udp conv:4001 --port 3" gives "COM3 (conv:4001)", and a hub gives "hub HOST:PORT".
// The report's Site always comes from here, even when --site names the folder.
std::string SiteText(const TCliOptions& options) {
    if (options.Hub.Given) {
        return "hub " + options.Hub.Host + ":" + std::to_string(options.Hub.Port);
    }
    const std::string where =
        options.XmlRpc.Given
            ? "core " + options.XmlRpc.CoreHost + ":" + std::to_string(options.XmlRpc.CorePort)
        : options.UdpHost.empty() ? options.SerialPath
                                  : options.UdpHost + ":" + std::to_string(options.UdpPort);
    return "COM" + std::to_string(options.Port) + " (" + where + ")";
}

// lineQuality appears only when the report has line quality. Empty attention or noCounters texts
// become null.
TJson ReportJson(const TServiceReport& report) {
    TJson devices = TJson::array();
    for (const TReportDevice& d : report.Devices) {
        devices.push_back(ReportDeviceJson(d, EReportRowsJson::Shown));
    }
    TJson lost = TJson::array();
    for (const TReportLostDevice& l : report.LostDuringRun) {
        lost.push_back(ReportLostDeviceJson(l));
    }
    TJson attention = TJson::array();
    for (const TReportAttentionItem& a : report.Attention) {
        attention.push_back(ReportAttentionJson(a));
    }
    TJson out{{"site", report.Site},
              {"created", report.Created},
              {"program", report.ProgramVersion},
              {"dustinessLimit", report.DustinessLimit},
              {"attention", std::move(attention)},
              {"devices", std::move(devices)},
              {"lostDuringRun", std::move(lost)}};
    if (report.LineQuality) {
        TJson quality = TJson::array();
        for (const TReportQualityEntry& q : *report.LineQuality) {
            TJson figures = TJson::object();
            for (const auto& [caption, value] : q.Figures) {
                figures[caption] = value;
            }
            quality.push_back(
                {{"path", q.Path},
                 {"figures", std::move(figures)},
                 {"attention", q.Attention.empty() ? TJson(nullptr) : TJson(q.Attention)},
                 {"noCounters", q.NoCounters.empty() ? TJson(nullptr) : TJson(q.NoCounters)}});
        }
        out["lineQuality"] = std::move(quality);
    }
    return out;
}

// Writes the report where the options say, with the changes since the earlier visit when
// there are any to tell; the exit code.
int WriteReport(const TCliOptions& options, const TServiceReport& report,
                const TSnapshotComparison* changes, const std::string& snapshotPath) {
    // CSV and PDF are both attempted even if one fails. Plain text is printed only when neither
    // file was asked for and --json is not set.
    int code = 0;
    std::string error;
    if (!options.Report.Csv.empty() && !WriteReportCsv(report, options.Report.Csv, error)) {
        std::cerr << "zonari-cli: " << error << std::endl;
        code = 1;
    }
    if (!options.Report.Pdf.empty() &&
        !WriteReportPdf(report, options.Report.Pdf, error, changes)) {
        std::cerr << "zonari-cli: " << error << std::endl;
        code = 1;
    }
    if (options.Json) {
        TJson out = ReportJson(report);
        out["snapshot"] = snapshotPath.empty() ? TJson(nullptr) : TJson(snapshotPath);
        // ComparisonJson returns text, which is parsed back so it nests as an object rather than a
        // string.
        out["changes"] =
            changes != nullptr ? TJson::parse(ComparisonJson(*changes)) : TJson(nullptr);
        std::cout << out.dump() << std::endl;
    } else if (options.Report.Csv.empty() && options.Report.Pdf.empty()) {
        std::cout << ReportPlainText(report, changes) << std::flush;
    }
    return code;
}

// The snapshot to compare the new one with: the one the options name, or the newest of
// the site's folder. False when the named one cannot be read (told on standard error).
bool EarlierSnapshot(const TCliOptions& options, const std::string& siteFolder,
                     std::optional<TSiteSnapshot>& earlier) {
    // A named snapshot that fails to read is the only failure. Problems in the site folder are
    // reported and skipped, and earlier stays empty when the folder holds no snapshot.
    std::string error;
    if (!options.Report.Compare.empty()) {
        earlier = ReadSnapshot(options.Report.Compare, error);
        if (!earlier) {
            std::cerr << "zonari-cli: " << error << std::endl;
            return false;
        }
        return true;
    }
    std::vector<std::string> problems;
    earlier = LastSnapshot(siteFolder, problems);
    for (const std::string& problem : problems) {
        std::cerr << "zonari-cli: " << problem << " (left out of the comparison)" << std::endl;
    }
    return true;
}

} // namespace

int RunCliReport(const TCliOptions& options, char** argv) {
    const std::string site = options.Report.Site.empty() ? SiteText(options) : options.Report.Site;
    const std::string siteFolder = SiteSnapshotFolder(SnapshotsFolder(), site);
    std::optional<TSiteSnapshot> earlier;
    // A snapshot named on the command line that cannot be read stops the run before the
    // line is opened.
    if (!options.Report.Compare.empty() && !EarlierSnapshot(options, siteFolder, earlier)) {
        return 1;
    }
    int fakeArgc = 1;
    // Held through the base class so either kind lives for the whole run.
    std::unique_ptr<QCoreApplication> app;
    if (!options.Report.Pdf.empty()) {
        // The PDF is laid out with Qt's fonts and painter, which need a GUI application;
        // the offscreen platform gives one without a display.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        app = std::make_unique<QGuiApplication>(fakeArgc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(fakeArgc, argv);
    }

    std::unique_ptr<TLostDeviceLog> lostLog;
    std::string settingsPath;
    TDeviceController* running = nullptr;
    TCliScanHooks hooks;
    // The hooks capture these locals by reference, which is fine because they run inside
    // RunCliOnHub or RunCliOnLine before this function returns.
    hooks.Started = [&](TDeviceController& controller, TIniSettings* settings) {
        running = &controller;
        lostLog = std::make_unique<TLostDeviceLog>(controller);
        settingsPath = settings != nullptr ? settings->SettingsFilePath() : std::string();
    };
    hooks.Scanned = [&](const std::vector<TDevice*>& devices) {
        TReportInput input;
        input.Site = SiteText(options);
        // Without a settings file, the defaults are used for dustiness, quality limits and
        // comparison thresholds.
        input.DustinessLimit =
            settingsPath.empty() ? DefaultDustinessLimit : ReadDustinessLimit(settingsPath);
        // This relies on Started having run first, since lostLog and running are set there.
        input.LostDuringRun = lostLog->Entries();
        const std::vector<const TDevice*> listed(devices.begin(), devices.end());
        input.LineQuality = CollectReportQuality(
            *running, listed,
            settingsPath.empty() ? TQualityLimits{} : ReadQualityLimits(settingsPath));
        const TStateKinds states(TStateParser::Tables());
        TSiteSnapshot snapshot;
        snapshot.SiteName = site;
        snapshot.Report = BuildServiceReport(listed, std::move(input), states);
        if (options.Report.Compare.empty()) {
            // The result is ignored because, with no file named, EarlierSnapshot always returns
            // true.
            EarlierSnapshot(options, siteFolder, earlier);
        }
        int code = 0;
        std::string error;
        // An empty path means the snapshot was not kept. The report is still written, and the JSON
        // shows a null snapshot.
        const std::string written = WriteSnapshot(snapshot, siteFolder, error);
        if (written.empty()) {
            std::cerr << "zonari-cli: the snapshot of the site was not kept: " << error
                      << std::endl;
            code = 1;
        }
        std::optional<TSnapshotComparison> changes;
        if (earlier) {
            changes = CompareSnapshots(*earlier, snapshot,
                                       settingsPath.empty() ? TCompareThresholds{}
                                                            : ReadCompareThresholds(settingsPath));
            // A refused comparison is reported and dropped, so the report is written without
            // changes.
            if (!changes->Refused.empty()) {
                std::cerr << "zonari-cli: " << changes->Refused << std::endl;
                changes.reset();
            }
        }
        const int reportCode =
            WriteReport(options, snapshot.Report, changes ? &*changes : nullptr, written);
        // Both failures give 1; a snapshot failure takes precedence over the report's code.
        return code != 0 ? code : reportCode;
    };
    // Drops the lost-device log built on the controller while the run closes.
    hooks.Closing = [&] { lostLog.reset(); };
    TCliOptions run = options;
    if (run.Hub.Given) {
        return RunCliOnHub(run, true, false, 0, &hooks);
    }
    return RunCliOnLine(run, true, false, 0, nullptr, &hooks);
}
