#pragma once
// The built-in (Russian) texts of the line dialogs' catalogue containers: "TfrmLineDialog"
// (the line dialog) and "TfrmDeleteLine" (the delete dialog).

class TLangContainer;
class TLangDispatcher;

inline constexpr const char* LineDialogContainerName = "TfrmLineDialog";
inline constexpr const char* DeleteLineContainerName = "TfrmDeleteLine";

// The window's container of `languages`, with its built-in texts.
TLangContainer& LineDialogLang(TLangDispatcher& languages);
TLangContainer& DeleteLineLang(TLangDispatcher& languages);
