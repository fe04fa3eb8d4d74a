#pragma once
// The texts of the line monitor window, in its catalogue container "TLineMonitorDock": the
// window's title (also the View menu item), the line choice, pause, address filter, copy,
// the column titles, the cell words, the note of the table while it does not follow new
// frames and the counters. Russian is built in; the language
// file adds the translations.

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* MonitorDockContainerName = "TLineMonitorDock";

// The window's container of `languages`, with its built-in texts.
TLangContainer& MonitorLang(TLangDispatcher& languages);
