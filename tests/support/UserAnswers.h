#pragma once
// The user of a test's zone window and its dialogs: every box and question shown is kept in
// order, and a question is answered with `answer` as it is when asked.

#include "ui/zones/DeviceTreeFormServices.h"

#include <QString>
#include <vector>

// For a user who says Yes to every question.
inline constexpr bool AlwaysYes = true;

inline void KeepBoxesAndAnswer(TDeviceTreeFormServices& services, std::vector<QString>& boxes,
                               std::vector<QString>& questions, const bool& answer) {
    services.ShowMessage = [&boxes](QWidget*, EMessageBoxKind, const QString&,
                                    const QString& text) { boxes.push_back(text); };
    services.AskYesNo = [&questions, &answer](QWidget*, const QString&, const QString& text) {
        questions.push_back(text);
        return answer;
    };
}
