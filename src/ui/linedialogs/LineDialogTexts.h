#pragma once
// The built-in (Russian) texts of the line dialogs' catalogue containers: "TfrmLineDialog"
// (the line dialog) and "TfrmDeleteLine" (the delete dialog).

class TLangContainer;

inline constexpr const char* LineDialogContainerName = "TfrmLineDialog";
inline constexpr const char* DeleteLineContainerName = "TfrmDeleteLine";

void AddLineDialogBuiltIns(TLangContainer& container);
void AddDeleteLineBuiltIns(TLangContainer& container);
