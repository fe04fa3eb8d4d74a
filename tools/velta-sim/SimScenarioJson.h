#pragma once
// Reading a scenario from its JSON text. Unknown keys and out-of-range values are errors
// that name the place in the document, so a mistyped scenario never runs half-read.

#include "SimScenario.h"

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>

class ESimScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ESimScenarioError.
TSimScenario ParseSimScenario(const std::string& jsonText);
TSimScenario LoadSimScenarioFile(const std::string& path);

// One device object as in "devices" (the hub section reads its devices with it).
TSimDevice ParseSimDevice(const nlohmann::json& value, const std::string& where);

// The built-in scenario (the text of data/sim/default.json compiled in).
const std::string& DefaultSimScenarioText();
TSimScenario DefaultSimScenario();
