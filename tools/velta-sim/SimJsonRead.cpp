#include "SimJsonRead.h"

#include <fstream>
#include <set>
#include <sstream>

using nlohmann::json;

namespace SimJson {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ESimScenarioError(where + ": " + what);
}

void CheckKeys(const json& object, const std::string& where,
               std::initializer_list<const char*> allowed) {
    if (!object.is_object())
        Fail(where, "must be an object");
    std::set<std::string> names(allowed.begin(), allowed.end());
    for (const auto& item : object.items())
        if (!names.count(item.key()))
            Fail(where, "unknown key \"" + item.key() + "\"");
}

std::int64_t Int(const json& value, const std::string& where, std::int64_t min, std::int64_t max) {
    if (!value.is_number_integer())
        Fail(where, "must be an integer");
    auto v = value.get<std::int64_t>();
    if (v < min || v > max)
        Fail(where, "must lie in " + std::to_string(min) + ".." + std::to_string(max));
    return v;
}

double Number(const json& value, const std::string& where, double min, double max) {
    if (!value.is_number())
        Fail(where, "must be a number");
    double v = value.get<double>();
    if (v < min || v > max)
        Fail(where, "out of range");
    return v;
}

bool Bool(const json& value, const std::string& where) {
    if (!value.is_boolean())
        Fail(where, "must be true or false");
    return value.get<bool>();
}

std::string Text(const json& value, const std::string& where) {
    if (!value.is_string())
        Fail(where, "must be a string");
    return value.get<std::string>();
}

const json& List(const json& value, const std::string& where) {
    if (!value.is_array())
        Fail(where, "must be an array");
    return value;
}

std::string ReadScenarioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ESimScenarioError("cannot read scenario file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace SimJson
