/*
 * Saves a service report with its site name as a JSON snapshot file, reads such files back, and
 * finds the snapshots kept for a site. SnapshotJson and ParseSnapshot convert between the report
 * and JSON, and ReadSnapshot adds file reading and path-prefixed errors. WriteSnapshot writes to a
 * uniquely named temporary file, syncs it, and hard-links it under a name made from the report's
 * creation time. It never replaces an existing snapshot. ListSnapshots sorts those names, so
 * LastSnapshot can try the newest first. SiteSnapshotFolder and SiteFolderName give each site a
 * folder under SnapshotsFolder.
 */
#include "report/Snapshot.h"

#include "common/ProgramLayout.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

// Rebuilds one device from its JSON object. Only path, address and type are required: a missing
// one throws a json exception, which ParseSnapshot reports as a damaged snapshot. Every other
// field gets the struct's default.
TReportDevice DeviceOf(const TJson& j) {
    TReportDevice d;
    d.Path = j.at("path").get<std::string>();
    d.Address = j.at("address").get<std::int32_t>();
    d.Type = j.at("type").get<std::int32_t>();
    d.Name = j.value("name", "");
    d.Version = j.value("version", "");
    // A missing "static" object, or missing keys inside it, leave -1, which the tables show as
    // "not reported".
    if (const auto s = j.find("static"); s != j.end()) {
        d.SubVersion = s->value("sub", -1);
        d.ConfigVersion = s->value("config", -1);
        d.ConfigMinVersion = s->value("configMin", -1);
        d.MonitorVersion = s->value("monitor", -1);
    }
    d.Loader = j.value("loader", false);
    d.Lost = j.value("lost", false);
    // A device without "elements", or an element without "rows", simply has none. Only an
    // element's "path" is required.
    for (const TJson& je : j.value("elements", TJson::array())) {
        TReportElement e;
        e.Path = je.at("path").get<std::string>();
        e.Name = je.value("name", "");
        e.Type = je.value("type", 0);
        e.State = je.value("state", "");
        for (const TJson& jr : je.value("rows", TJson::array())) {
            TReportRow row;
            row.Name = jr.value("name", "");
            row.Value = jr.value("value", "");
            row.Raw = jr.value("raw", "");
            row.Color = jr.value("color", "");
            row.Extended = jr.value("extended", false);
            row.Kind = jr.value("kind", "");
            e.Rows.push_back(std::move(row));
        }
        d.Elements.push_back(std::move(e));
    }
    return d;
}

// A name's characters as a file name may hold them.
std::string FileNameText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
        out += bad ? '_' : c;
    }
    return out;
}

// Repeats write() until every byte is out, because one call may write only part of the text. An
// interrupted call is retried, and any other error returns false with errno left set.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Serialises the snapshot in a fixed key order, because ordered_json keeps insertion order.
// Devices, findings and lost devices go through the shared report JSON helpers, and device rows
// are kept.
std::string SnapshotJson(const TSiteSnapshot& snapshot) {
    const TServiceReport& report = snapshot.Report;
    TJson devices = TJson::array();
    for (const TReportDevice& d : report.Devices) {
        devices.push_back(ReportDeviceJson(d, EReportRowsJson::Kept));
    }
    TJson findings = TJson::array();
    for (const TReportAttentionItem& a : report.Attention) {
        findings.push_back(ReportAttentionJson(a));
    }
    TJson lost = TJson::array();
    for (const TReportLostDevice& l : report.LostDuringRun) {
        lost.push_back(ReportLostDeviceJson(l));
    }
    // "lineQuality" is null when the report has none. ParseSnapshot reads anything that is not an
    // array back as no line quality, so the difference between absent and empty survives the round
    // trip.
    TJson quality = nullptr;
    if (report.LineQuality) {
        quality = TJson::array();
        for (const TReportQualityEntry& q : *report.LineQuality) {
            TJson figures = TJson::array();
            for (const auto& [caption, value] : q.Figures) {
                // Each figure is a two-element [caption, value] array in an array, which keeps
                // captions in their original order and allows repeats.
                figures.push_back({caption, value});
            }
            TJson measures = TJson::object();
            for (const auto& [name, value] : q.Measures) {
                measures[name] = value;
            }
            quality.push_back({{"path", q.Path},
                               {"figures", std::move(figures)},
                               {"measures", std::move(measures)},
                               {"attention", q.Attention},
                               {"noCounters", q.NoCounters}});
        }
    }
    const TJson out{{"format", SnapshotFormatName},
                    {"version", snapshot.Version},
                    {"site", snapshot.SiteName},
                    {"lines", report.Site},
                    {"created", report.Created},
                    {"program", report.ProgramVersion},
                    {"dustinessLimit", report.DustinessLimit},
                    {"devices", std::move(devices)},
                    {"findings", std::move(findings)},
                    {"lostDuringRun", std::move(lost)},
                    {"lineQuality", std::move(quality)}};
    // Indents by one space and ends the file with a newline.
    return out.dump(1) + "\n";
}

// Returns the snapshot, or nullopt with a one-line reason in error. The parse does not throw, so
// bad syntax shows as a discarded value and gets the same message as a wrong "format" tag.
std::optional<TSiteSnapshot> ParseSnapshot(const std::string& text, std::string& error) {
    const TJson j = TJson::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("format", "") != SnapshotFormatName) {
        error = "not a Zonari snapshot";
        return std::nullopt;
    }
    try {
        TSiteSnapshot snapshot;
        // A missing or non-integer "version" throws and is reported as damage. Versions above the
        // supported one, and those below 1, are refused before any other field is read.
        snapshot.Version = j.at("version").get<int>();
        if (snapshot.Version > SnapshotFormatVersion) {
            error = "a snapshot of format version " + std::to_string(snapshot.Version) +
                    ", written by a newer program; this one reads versions up to " +
                    std::to_string(SnapshotFormatVersion);
            return std::nullopt;
        }
        if (snapshot.Version < 1) {
            error = "a snapshot of an unknown format version " + std::to_string(snapshot.Version);
            return std::nullopt;
        }
        snapshot.SiteName = j.value("site", "");
        TServiceReport& report = snapshot.Report;
        report.Site = j.value("lines", "");
        report.Created = j.value("created", "");
        report.ProgramVersion = j.value("program", "");
        report.DustinessLimit = j.value("dustinessLimit", 0.0);
        for (const TJson& d : j.value("devices", TJson::array())) {
            report.Devices.push_back(DeviceOf(d));
        }
        // One finding of an unknown kind rejects the whole snapshot. Findings are not skipped, so
        // a comparison never silently loses one.
        for (const TJson& f : j.value("findings", TJson::array())) {
            TReportAttentionItem item;
            const std::string kind = f.at("kind").get<std::string>();
            const std::optional<EReportAttention> known = AttentionKindOfName(kind);
            if (!known) {
                error = "a finding of an unknown kind \"" + kind + "\"";
                return std::nullopt;
            }
            item.Kind = *known;
            item.Path = f.value("path", "");
            item.Object = f.value("object", "");
            item.Detail = f.value("detail", "");
            report.Attention.push_back(std::move(item));
        }
        for (const TJson& l : j.value("lostDuringRun", TJson::array())) {
            report.LostDuringRun.push_back({l.value("path", ""), l.value("type", 0),
                                            l.value("version", ""), l.value("time", ""),
                                            l.value("foundAgain", false)});
        }
        // A figure must be an array whose first two items are strings, and every measure value
        // must be a number. Otherwise the json exception below turns the whole snapshot into a
        // "damaged" error.
        if (const auto q = j.find("lineQuality"); q != j.end() && q->is_array()) {
            std::vector<TReportQualityEntry> entries;
            for (const TJson& jq : *q) {
                TReportQualityEntry entry;
                entry.Path = jq.at("path").get<std::string>();
                for (const TJson& figure : jq.value("figures", TJson::array())) {
                    entry.Figures.emplace_back(figure.at(0).get<std::string>(),
                                               figure.at(1).get<std::string>());
                }
                const TJson measures = jq.value("measures", TJson::object());
                for (const auto& [name, value] : measures.items()) {
                    entry.Measures.emplace_back(name, value.get<double>());
                }
                entry.Attention = jq.value("attention", "");
                entry.NoCounters = jq.value("noCounters", "");
                entries.push_back(std::move(entry));
            }
            report.LineQuality = std::move(entries);
        }
        return snapshot;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("a damaged snapshot: ") + e.what();
        return std::nullopt;
    }
}

// Reads the whole file in binary mode so bytes pass to the parser unchanged. Every error message,
// from opening or parsing, is prefixed with the path.
std::optional<TSiteSnapshot> ReadSnapshot(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto snapshot = ParseSnapshot(text.str(), error);
    if (!snapshot) {
        error = path + ": " + error;
    }
    return snapshot;
}

std::string SnapshotsFolder() {
    // Looked up now rather than fixed at the first call: a test moves the program home.
    const TProgramLayout layout = DetectProgramLayout();
    // An installed program and a non-installed run use different subfolder names under the same
    // state folder. The result always ends in '/', ready for SiteSnapshotFolder to append to.
    return layout.StateFolder + (layout.Installed ? "snapshots/" : "zonari-snapshots/");
}

// Example: "  .hub:1 " becomes ".hub_1" after FileNameText, then ".hub_1" after trimming, then
// "_hub_1". A name that is empty or all spaces becomes "_". Only spaces need trimming, because
// tabs and other control bytes are already '_'.
std::string SiteFolderName(const std::string& site) {
    std::string name = FileNameText(site);
    // Blanks at the ends are lost by some file systems; a leading dot hides the folder.
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (!name.empty() && name[0] == '.') {
        name[0] = '_';
    }
    return name.empty() ? "_" : name;
}

std::string SiteSnapshotFolder(const std::string& snapshotsFolder, const std::string& site) {
    return snapshotsFolder + SiteFolderName(site) + "/";
}

// Returns the written file's path, or an empty string with error set. The temporary file is
// removed on every failure after it is created, so a failed write leaves no half-written snapshot
// under a .json name.
std::string WriteSnapshot(const TSiteSnapshot& snapshot, const std::string& folder,
                          std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return {};
    }
    const fs::path dir(folder);
    // A name of its own in the folder, made with the permissions the user's umask gives
    // new files (mkstemp would make it readable to the owner alone).
    std::string temp;
    int fd = -1;
    // Temporary names combine the process id and a counter, and O_EXCL makes creation fail when
    // the name exists. Only that case tries the next number, up to 100 times. Any other error
    // stops at once.
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp =
            (dir / (".snapshot-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp"))
                .string();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return {};
    }
    const bool written = WriteAll(fd, SnapshotJson(snapshot)) && ::fsync(fd) == 0;
    // errno is saved before close(), which may change it, so the message reports the write or
    // fsync failure.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        error = "cannot write in " + folder + ": " + std::strerror(writeErrno);
        return {};
    }
    // The creation time gives the file name: "yyyy-mm-dd hh:nn:ss" becomes
    // "yyyy-mm-dd_hh-nn-ss.json", and a second snapshot of the same second gets "_2".
    std::string stem = snapshot.Report.Created; // "2026-03-01 10:15:00"
    std::replace(stem.begin(), stem.end(), ':', '-');
    std::replace(stem.begin(), stem.end(), ' ', '_');
    stem = FileNameText(stem);
    if (stem.empty()) {
        stem = "snapshot";
    }
    std::string path;
    // Hard-links the finished file under the first free name, trying suffixes up to 1000. Once
    // linked, the file has both names, and removing the temporary name leaves only the final one.
    for (int n = 1;; ++n) {
        path =
            (dir / (stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".json")).string();
        // link() refuses an existing name, where rename() would replace the file.
        if (::link(temp.c_str(), path.c_str()) == 0) {
            break;
        }
        if (errno != EEXIST || n >= 1000) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            ::unlink(temp.c_str());
            return {};
        }
    }
    ::unlink(temp.c_str());
    // Syncs the folder so the new directory entry is stored as well. A folder that cannot be
    // opened is skipped, because the file itself is already written.
    if (const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return path;
}

// A missing or unreadable folder gives an empty list rather than an error. Hidden names are
// skipped, including the ".snapshot-…" temporary files, and so are names that are only ".json".
std::vector<std::string> ListSnapshots(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.size() > 5 && name[0] != '.' &&
            name.compare(name.size() - 5, 5, ".json") == 0) {
            files.push_back(entry.path().string());
        }
    }
    // Sorting full paths puts time-stamped names in time order, and "X.json" before "X_2.json",
    // because '.' sorts below '_'.
    std::sort(files.begin(), files.end());
    return files;
}

// Tries files from the newest name down and returns the first that parses. Each unreadable file
// adds its error to problems, and nullopt means no file could be read.
std::optional<TSiteSnapshot> LastSnapshot(const std::string& folder,
                                          std::vector<std::string>& problems) {
    const std::vector<std::string> files = ListSnapshots(folder);
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        std::string error;
        if (auto snapshot = ReadSnapshot(*file, error)) {
            return snapshot;
        }
        problems.push_back(error);
    }
    return std::nullopt;
}
