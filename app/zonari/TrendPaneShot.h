#pragma once
// The trend pane as the screenshot shows it: opened under the table with the numeric
// parameter rows selected, drawn at once.

class TMainForm;

void ShowTrendPane(TMainForm& form);
