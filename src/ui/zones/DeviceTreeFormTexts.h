#pragma once
// The built-in (Russian) texts of the zone selection window's catalogue container
// "TDeviceTreeForm": captions by control name and the window's messages by key.

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* DeviceTreeFormContainerName = "TDeviceTreeForm";

// The window's container of `languages`, with its built-in texts.
TLangContainer& DeviceTreeFormLang(TLangDispatcher& languages);
