#pragma once
// The built-in (Russian) texts of the main window's catalogue container "TMainForm":
// captions and hints by control name, the column headers as "TVout.Columns[i]", the note of
// the event list while it does not follow new events ("EventListPaused").

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* MainFormContainerName = "TMainForm";

// The window's container of `languages`, with its built-in texts.
TLangContainer& MainFormLang(TLangDispatcher& languages);
