#pragma once
// The trends as CSV for a spreadsheet, in the wide layout a spreadsheet charts directly:
// a header "time" + one column per row, then one line per second in which any row has a
// sample, its time as local "yyyy-mm-dd hh:mm:ss" (which spreadsheets read as a date and
// time), the rows' values in their columns and empty cells for rows without a sample in
// that second. A row with two samples in one second gets a second line with that time.
// Written as every CSV of the program (CsvText.h): ";" between fields, decimal comma, names
// quoted as needed, lines ended by CR LF, and a UTF-8 byte order mark so that spreadsheets
// read the Cyrillic names right.

#include <cstdint>
#include <functional>
#include <string>

class TTrendStore;

// Local time of a sample time, "yyyy-mm-dd hh:mm:ss".
std::string TrendLocalTime(std::int64_t timeMs);

std::string TrendCsv(const TTrendStore& store, const std::string& timeHeader,
                     const std::function<std::string(std::int64_t)>& timeText = TrendLocalTime);
