#pragma once
// The number a parameter row shows, for the trends: the value text as the loop table shows
// it ("12.5", "05.30", "-3", "1,25 кОм", "24 °C", "80%"), read as a number with an optional
// unit after it. A text that is not a number ("Норма", "<НЕТ ЗНАЧЕНИЯ>", "связь потеряна",
// "1.2.3", "12-14") gives nothing, so state and text rows are never trended.

#include <optional>
#include <string_view>

std::optional<double> TrendValueOf(std::string_view text);
