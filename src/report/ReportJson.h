#pragma once
// The parts of a service report as JSON objects, the same in a site's snapshot and in
// `zonari-cli report --json`.

#include "report/ServiceReport.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What a row of an element holds in JSON. Shown: name, value, color (null for none) and
// extended, as the rows are shown. Kept: also the raw answer and the kind, and the color as
// text, as a snapshot keeps them to be compared later.
enum class EReportRowsJson { Shown, Kept };

nlohmann::ordered_json ReportDeviceJson(const TReportDevice& device, EReportRowsJson rows);
// kind, path, object, detail.
nlohmann::ordered_json ReportAttentionJson(const TReportAttentionItem& item);
// path, type, version, time, foundAgain.
nlohmann::ordered_json ReportLostDeviceJson(const TReportLostDevice& lost);

// The name a finding's kind has in JSON ("state", "dusty", "sensor", "lost", "quality",
// "loader").
const char* AttentionKindName(EReportAttention kind);
// The kind a name stands for; nothing for a name no kind has.
std::optional<EReportAttention> AttentionKindOfName(const std::string& name);
