#pragma once
// Checked reading of scenario JSON values, shared by the line and the hub scenarios: every
// wrong type, out-of-range value or unknown key throws ESimScenarioError naming its place.

#include "SimScenarioJson.h"

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

namespace SimJson {

[[noreturn]] void Fail(const std::string& where, const std::string& what);
void CheckKeys(const nlohmann::json& object, const std::string& where,
               std::initializer_list<const char*> allowed);
std::int64_t Int(const nlohmann::json& value, const std::string& where, std::int64_t min,
                 std::int64_t max);
double Number(const nlohmann::json& value, const std::string& where, double min, double max);
bool Bool(const nlohmann::json& value, const std::string& where);
std::string Text(const nlohmann::json& value, const std::string& where);
const nlohmann::json& List(const nlohmann::json& value, const std::string& where);

// The text of a scenario file; throws when it cannot be read.
std::string ReadScenarioFile(const std::string& path);

// parse (the file's text), with the file's path put before the place of any error.
template <typename Parse> auto LoadScenarioFile(const std::string& path, Parse parse) {
    const std::string text = ReadScenarioFile(path);
    try {
        return parse(text);
    } catch (const ESimScenarioError& e) {
        throw ESimScenarioError(path + ": " + e.what());
    }
}

} // namespace SimJson
