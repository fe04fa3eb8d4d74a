#pragma once
// Until the program has its zone selection window, every element of the lines it has
// opened is selected: whenever devices are found the selection is made again from the
// whole tree (shortly after the last of a burst) and the main window shows it.

#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class TDeviceController;

class TSelectAllElements {
public:
    TSelectAllElements(TDeviceController& controller, std::function<void()> show);
    ~TSelectAllElements();
    void Remove();
    // Selects every element of the tree now and shows it, unless that is the selection shown.
    void SelectNow();

private:
    void Found(std::int32_t, std::int32_t, std::int32_t, const std::string&, const std::string&);

    TDeviceController& FController;
    std::function<void()> FShow;
    QTimer FSettle;
    bool FListening = true;
    bool FShown = false;
};
