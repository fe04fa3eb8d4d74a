#include "SelectAllElements.h"

#include "core/CollectElements.h"
#include "core/DeviceController.h"

TSelectAllElements::TSelectAllElements(TDeviceController& controller, std::function<void()> show)
    : FController(controller), FShow(std::move(show)) {
    FSettle.setSingleShot(true);
    FSettle.setInterval(300);
    QObject::connect(&FSettle, &QTimer::timeout, [this] { SelectNow(); });
    controller.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TSelectAllElements::Found));
}

TSelectAllElements::~TSelectAllElements() {
    Remove();
}

void TSelectAllElements::Remove() {
    if (FListening) {
        FListening = false;
        FSettle.stop();
        FController.RemoveFindDeviceListener(
            TOnAddNewElement::Bind(this, &TSelectAllElements::Found));
    }
}

void TSelectAllElements::Found(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                               const std::string&) {
    FSettle.start();
}

void TSelectAllElements::SelectNow() {
    TDeviceController::TSelectedList list;
    for (const auto& [id, adapter] : FController.AdapterMap()) {
        CollectElements(*adapter, list);
    }
    // A device found again brings no new element: the table and its periodic reading stay.
    if (FShown && list == FController.SelectedList()) {
        return;
    }
    FController.SelectedList() = std::move(list);
    FShown = true;
    FShow();
}
