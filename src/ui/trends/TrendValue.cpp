#include "ui/trends/TrendValue.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A unit after the number: no digits, no sign, no separator that would make the number
// part of a longer expression ("1.2.3", "12-14", "3/4", "1,2,3").
bool IsUnit(std::string_view rest) {
    for (char c : rest) {
        if (IsDigit(c) || c == '.' || c == ',' || c == '-' || c == '+' || c == '/' || c == ':' ||
            c == '<' || c == '>') {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<double> TrendValueOf(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    // Sign, integer digits, then a point or a comma with the fraction digits.
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') {
            number += '-';
        }
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
        number += text[i];
    }
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        number += '.';
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
            number += text[i];
        }
    }
    if (digits == 0 || !IsUnit(text.substr(i))) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}
