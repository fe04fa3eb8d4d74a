/*
 * Turns the parts of a service report into ordered JSON objects, so keys keep the order written
 * here. ReportDeviceJson nests each element with its rows, built by RowJson in the form the caller
 * chooses. Findings and lost devices become flat objects. AttentionKindName and
 * AttentionKindOfName map a finding's kind to its JSON name and back, the latter by trying each
 * kind in AttentionKinds.
 */
#include "report/ReportJson.h"

namespace {

using TJson = nlohmann::ordered_json;

// The kinds AttentionKindOfName tries, in order. A kind named by AttentionKindName but missing
// here could be written but never read back.
constexpr EReportAttention AttentionKinds[] = {
    EReportAttention::StateNotNormal, EReportAttention::Dusty,       EReportAttention::SensorFault,
    EReportAttention::DeviceLost,     EReportAttention::LineQuality, EReportAttention::InLoader};

TJson RowJson(const TReportRow& row, EReportRowsJson form) {
    // The shown form turns an empty color into null and leaves out raw and kind. The kept form
    // adds raw and kind and keeps the color as a string even when empty.
    if (form == EReportRowsJson::Shown) {
        return {{"name", row.Name},
                {"value", row.Value},
                {"color", row.Color.empty() ? TJson(nullptr) : TJson(row.Color)},
                {"extended", row.Extended}};
    }
    return {{"name", row.Name},   {"value", row.Value},       {"raw", row.Raw},
            {"color", row.Color}, {"extended", row.Extended}, {"kind", row.Kind}};
}

} // namespace

TJson ReportDeviceJson(const TReportDevice& d, EReportRowsJson rows) {
    TJson elements = TJson::array();
    for (const TReportElement& e : d.Elements) {
        TJson elementRows = TJson::array();
        for (const TReportRow& row : e.Rows) {
            elementRows.push_back(RowJson(row, rows));
        }
        elements.push_back({{"path", e.Path},
                            {"name", e.Name},
                            {"type", e.Type},
                            {"state", e.State},
                            {"rows", std::move(elementRows)}});
    }
    // The sub, config, minimum config and monitor versions are nested under "static". The main
    // version stays at the top level beside path and address.
    return {{"path", d.Path},
            {"address", d.Address},
            {"type", d.Type},
            {"name", d.Name},
            {"version", d.Version},
            {"static",
             {{"sub", d.SubVersion},
              {"config", d.ConfigVersion},
              {"configMin", d.ConfigMinVersion},
              {"monitor", d.MonitorVersion}}},
            {"loader", d.Loader},
            {"lost", d.Lost},
            {"elements", std::move(elements)}};
}

TJson ReportAttentionJson(const TReportAttentionItem& item) {
    return {{"kind", AttentionKindName(item.Kind)},
            {"path", item.Path},
            {"object", item.Object},
            {"detail", item.Detail}};
}

TJson ReportLostDeviceJson(const TReportLostDevice& lost) {
    return {{"path", lost.Path},
            {"type", lost.Type},
            {"version", lost.Version},
            {"time", lost.Time},
            {"foundAgain", lost.FoundAgain}};
}

const char* AttentionKindName(EReportAttention kind) {
    switch (kind) {
    case EReportAttention::StateNotNormal:
        return "state";
    case EReportAttention::Dusty:
        return "dusty";
    case EReportAttention::SensorFault:
        return "sensor";
    case EReportAttention::DeviceLost:
        return "lost";
    case EReportAttention::LineQuality:
        return "quality";
    case EReportAttention::InLoader:
        return "loader";
    }
    // Reached only for a value that is none of the enumerators the switch names.
    return "";
}

// A linear search over AttentionKinds that compares whole names exactly. Any name that differs,
// even only in case, gives nullopt.
std::optional<EReportAttention> AttentionKindOfName(const std::string& name) {
    for (const EReportAttention kind : AttentionKinds) {
        if (name == AttentionKindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}
