#pragma once
// Reading the simulated hub from a scenario's JSON text: its "hub" section, or, for a
// scenario without one, its line of devices behind a hub with one line. Errors are
// ESimScenarioError naming the place, as for the rest of the scenario.

#include "SimHubScenario.h"
#include "SimScenarioJson.h"

#include <string>

TSimHub ParseSimHub(const std::string& jsonText);
TSimHub LoadSimHubFile(const std::string& path);
// The built-in scenario's devices behind a hub.
TSimHub DefaultSimHub();
