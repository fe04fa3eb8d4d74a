#pragma once
// Texts of the device model that the user sees.

#include <string>

// The text after the firmware version of a device in loader mode, from the catalogue.
std::string DeviceInLoadModeText();

// Shown instead of every value of an element whose connection is lost, from the catalogue.
std::string ElementLinkLostText();
