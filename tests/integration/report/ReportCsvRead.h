#pragma once
// Reads a report's CSV back: its records, and the rows of one of its tables by caption.

#include <map>
#include <string>
#include <vector>

// The records of a CSV text: ";" between fields, CR LF between records, quoted fields.
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            records.back().push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.back().push_back(std::move(field));
            field.clear();
            records.emplace_back();
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.empty()) {
        records.back().push_back(std::move(field));
    }
    if (records.back().empty()) {
        records.pop_back();
    }
    return records;
}

// The rows of the CSV table with that caption, each as header -> value.
inline std::vector<std::map<std::string, std::string>>
CsvTable(const std::vector<std::vector<std::string>>& records, const std::string& caption) {
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        if (records[i].size() != 1 || records[i][0] != caption) {
            continue;
        }
        const auto& headers = records[i + 1];
        for (std::size_t r = i + 2; r < records.size() && records[r].size() > 1; ++r) {
            std::map<std::string, std::string> row;
            for (std::size_t c = 0; c < headers.size() && c < records[r].size(); ++c) {
                row[headers[c]] = records[r][c];
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}
