#pragma once
// A snapshot of a site: the full data of one service report, kept as a JSON file in the
// site's folder under the state folder, so that later visits can be compared with it. The
// format is described in docs/snapshot-format.md; SnapshotFormatVersion is its version.
// A file is written once, under a name of its own, and never rewritten.

#include "report/ReportJson.h"
#include "report/ServiceReport.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr int SnapshotFormatVersion = 1;
inline constexpr const char* SnapshotFormatName = "zonari-snapshot";

struct TSiteSnapshot {
    int Version = SnapshotFormatVersion;
    // The site as the user named it; the report's Site holds the lines read.
    std::string SiteName;
    TServiceReport Report;
};

std::string SnapshotJson(const TSiteSnapshot& snapshot);
// The snapshot of a text; nothing, with the reason in `error`, when it is no snapshot or
// one of a newer format version than this program reads.
std::optional<TSiteSnapshot> ParseSnapshot(const std::string& text, std::string& error);
std::optional<TSiteSnapshot> ReadSnapshot(const std::string& path, std::string& error);

// The folder all sites' folders are in: "zonari-snapshots/" in the program folder, or
// "snapshots/" in the state folder of an installed program; with "/".
std::string SnapshotsFolder();
// A site's name as a folder name: the characters a file name cannot hold, or that would
// lead elsewhere ("/", "..", control characters), replaced by "_"; never empty.
std::string SiteFolderName(const std::string& site);
// snapshotsFolder + SiteFolderName(site) + "/".
std::string SiteSnapshotFolder(const std::string& snapshotsFolder, const std::string& site);

// Writes the snapshot into `folder` (created when missing) under a new name made of its
// time ("2026-03-01_10-15-00.json", "…_2.json" when that name is taken): the text goes to
// a temporary file first, which is flushed to the disk and then linked under its name, so
// that the snapshot appears whole or not at all and an existing file is never replaced.
// The file's path, or empty with the reason in `error`.
std::string WriteSnapshot(const TSiteSnapshot& snapshot, const std::string& folder,
                          std::string& error);

// The snapshot files of a folder, oldest first (their names sort by their time).
std::vector<std::string> ListSnapshots(const std::string& folder);

// The newest snapshot of the folder that can be read; what could not be read on the way
// (newer ones of a newer format, damaged ones) is told in `problems`, one text each.
std::optional<TSiteSnapshot> LastSnapshot(const std::string& folder,
                                          std::vector<std::string>& problems);
