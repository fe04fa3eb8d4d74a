#pragma once
// The built-in (Russian) texts of the zone selection window's catalogue container
// "TDeviceTreeForm": captions by control name and the window's messages by key.

class TLangContainer;

inline constexpr const char* DeviceTreeFormContainerName = "TDeviceTreeForm";

void AddDeviceTreeFormBuiltIns(TLangContainer& container);
