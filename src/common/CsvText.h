#pragma once
// CSV for spreadsheets, as every export of the program writes it: UTF-8 with a byte-order
// mark, ";" between fields, CR LF between records, a field quoted (its quotes doubled) when
// it holds ";", a quote or a line break, numbers with a decimal comma.
// The mark is what makes Excel read the file as UTF-8 (without it, it takes the system's
// ANSI code page and the Cyrillic texts come out garbled); LibreOffice reads it either way.
// ";" is the list separator of spreadsheets in locales whose decimal separator is the comma
// (Russian among them), so the file opens split into columns there by a double click, and
// values with decimal commas never clash with it.

#include <string>
#include <vector>

// Begins every such file.
inline constexpr const char* CsvByteOrderMark = "\xEF\xBB\xBF";

// One field, quoted when it has to be.
std::string CsvField(const std::string& text);
// One record, appended to `out`.
void CsvRecord(std::string& out, const std::vector<std::string>& fields);
// The shortest text that reads back as the same number, with a decimal comma.
std::string CsvNumber(double value);
std::string CsvNumber(float value);

// Writes a file's text as it is; false, with the reason in `error`, when it cannot.
bool WriteCsvText(const std::string& text, const std::string& path, std::string& error);
