/*
 * Sorts report rows into kinds by matching each row's shown name against the catalogue texts of
 * known parameter keys, and reads the leading number of a row's value.
 */
#include "report/ReportRowKinds.h"

#include "support/LangDataModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

struct TKindKey {
    const char* Key;
    const char* Kind;
};

// The parameter names of the rows, by their catalogue keys.
const TKindKey KindKeys[] = {
    {"param_dust", RowKindDustiness},       {"param_dust_dtct", RowKindDustiness},
    {"param_resist", RowKindResistance},    {"param_acp", RowKindAdc},
    {"param_acp_in", RowKindAdc},           {"param_acp_out", RowKindAdc},
    {"param_voltage", RowKindVoltage},      {"param_voltage_power", RowKindVoltage},
    {"param_voltage_dpls", RowKindVoltage}, {"param_u_dpls", RowKindVoltage},
    {"param_uin_1", RowKindVoltage},        {"param_uin_2", RowKindVoltage},
};

} // namespace

// Each key's text in the current language is compared in table order, and the first match gives
// the kind. An empty name returns empty at once, without a lookup.
std::string ReportRowKind(const std::string& rowName) {
    if (rowName.empty()) {
        return {};
    }
    const TLangDataModule& lang = TLangDataModule::GetInstance();
    for (const TKindKey& entry : KindKeys) {
        if (lang.GetTextOrDefault(entry.Key) == rowName) {
            return entry.Kind;
        }
    }
    return {};
}

// Commas become points first, so "22,50 %" reads as 22.5. Leading spaces are skipped because
// from_chars accepts none, and the text after the number, such as a unit, is ignored. Infinity and
// NaN are refused.
std::optional<double> ReportRowNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    const char* begin = text.data();
    const char* const end = text.data() + text.size();
    while (begin != end && *begin == ' ') {
        ++begin;
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
