/*
 * Runs "compare OLD NEW". It parses the options after the command word, reads both snapshot files,
 * compares them with the thresholds from the settings file and writes the result as CSV, PDF, JSON
 * or plain text. Bad usage exits with 2. An unreadable snapshot or a refused comparison exits with
 * 1 before anything is written. A failed CSV or PDF write sets 1, but the other outputs are still
 * produced.
 */
#include "CliCompare.h"

#include "common/CsvText.h"
#include "common/OptionValue.h"
#include "local/AppLifetime.h"
#include "report/ReportSettings.h"
#include "report/Snapshot.h"
#include "report/SnapshotCompareWriters.h"
#include "support/IniSettings.h"

#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Files are kept in command-line order. An empty Csv or Pdf means that output was not asked for.
struct TCompareOptions {
    std::vector<std::string> Files;
    bool Json = false;
    std::string Csv;
    std::string Pdf;
};

// Skips the program name and the command word, and accepts options and files in any order. For
// example, "compare a.snap --json b.snap" gives Files {a.snap, b.snap} and Json true. A lone "-"
// counts as a file name, and a repeated --csv or --pdf keeps the last value.
bool ParseCompareOptions(int argc, char** argv, TCompareOptions& options, std::string& error) {
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            options.Json = true;
        } else if (arg == "--csv" || arg == "--pdf") {
            std::string& target = arg == "--csv" ? options.Csv : options.Pdf;
            if (!TakeOptionValue(args, i, target, error)) {
                return false;
            }
            // An empty value, as with --csv "", is refused here.
            if (target.empty()) {
                error = arg + " needs a file name";
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option \"" + arg + "\"";
            return false;
        } else {
            options.Files.push_back(arg);
        }
    }
    // Exactly two files are needed, and the first is treated as the older in the comparison below.
    if (options.Files.size() != 2) {
        error = "compare needs two snapshots, the older first";
        return false;
    }
    return true;
}

} // namespace

int RunCliCompare(int argc, char** argv, const std::string& usage) {
    TCompareOptions options;
    std::string error;
    if (!ParseCompareOptions(argc, argv, options, error)) {
        std::cerr << "zonari-cli: " << error << "\n" << usage;
        return 2;
    }
    CreateLanguageModule(); // the texts in the language the program shows
    std::vector<TSiteSnapshot> snapshots;
    for (const std::string& file : options.Files) {
        auto snapshot = ReadSnapshot(file, error);
        if (!snapshot) {
            std::cerr << "zonari-cli: " << error << std::endl;
            return 1;
        }
        snapshots.push_back(std::move(*snapshot));
    }
    const TCompareThresholds thresholds =
        ReadCompareThresholds(TIniSettings::GetInstance().SettingsFilePath());
    // snapshots[0] is the older one, as the usage asks.
    const TSnapshotComparison comparison = CompareSnapshots(snapshots[0], snapshots[1], thresholds);
    // A non-empty Refused means the two snapshots cannot be compared, so no output is written at
    // all.
    if (!comparison.Refused.empty()) {
        std::cerr << "zonari-cli: " << comparison.Refused << std::endl;
        return 1;
    }
    int code = 0;
    if (!options.Csv.empty() && !WriteCsvText(ComparisonCsv(comparison), options.Csv, error)) {
        std::cerr << "zonari-cli: " << error << std::endl;
        code = 1;
    }
    if (!options.Pdf.empty()) {
        // Qt lays the PDF out with its fonts and painter: a GUI application on the offscreen
        // platform, which needs no display.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        // QGuiApplication takes argc by reference. Passing 1 shows Qt only the program name, not
        // compare's options. The application lives until the PDF is written.
        int fakeArgc = 1;
        QGuiApplication app(fakeArgc, argv);
        if (!WriteComparisonPdf(comparison, options.Pdf, error)) {
            std::cerr << "zonari-cli: " << error << std::endl;
            code = 1;
        }
    }
    // JSON goes to standard output alongside any files. Plain text is printed only when no output
    // at all was asked for.
    if (options.Json) {
        std::cout << ComparisonJson(comparison) << std::endl;
    } else if (options.Csv.empty() && options.Pdf.empty()) {
        std::cout << ComparisonPlainText(comparison) << std::flush;
    }
    return code;
}
