#pragma once
// The rows whose numbers a comparison of two visits watches, by what they measure. A row
// is known by its name, the text of its parameter in the language shown; the snapshot
// keeps the kind beside the row, so that two visits compare whatever language each was
// read in.

#include <optional>
#include <string>

inline constexpr const char* RowKindDustiness = "dustiness";
inline constexpr const char* RowKindResistance = "resistance";
inline constexpr const char* RowKindAdc = "adc";
inline constexpr const char* RowKindVoltage = "voltage";

// The kind of a row of this name, empty when it is none of them.
std::string ReportRowKind(const std::string& rowName);

// The number a row shows ("22,50 %", "12.40 V", "507"), read with a point or a comma
// whatever the locale, a unit after it left; nothing when the text starts with no number.
std::optional<double> ReportRowNumber(std::string text);
