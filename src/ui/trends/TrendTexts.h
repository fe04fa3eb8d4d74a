#pragma once
// The texts of the trend pane, in its catalogue container "TTrendDock": the pane's title
// (also the View menu item), the export button, the CSV time column, the file filter and
// the messages. Russian is built in; the language file adds the translations.

#include <string>

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* TrendDockContainerName = "TTrendDock";

// The pane's container of `languages`, with its built-in texts.
TLangContainer& TrendLang(TLangDispatcher& languages);
