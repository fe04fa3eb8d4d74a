#include "report/LostDeviceLog.h"

#include "common/DateTime.h"
#include "core/DeviceController.h"

TLostDeviceLog::TLostDeviceLog(TDeviceController& controller) : FController(controller) {
    controller.AddLostDeviceListener(TOnAddNewElement::Bind(this, &TLostDeviceLog::Lost));
    controller.AddFindDeviceListener(TOnAddNewElement::Bind(this, &TLostDeviceLog::Found));
}

TLostDeviceLog::~TLostDeviceLog() {
    FController.RemoveLostDeviceListener(TOnAddNewElement::Bind(this, &TLostDeviceLog::Lost));
    FController.RemoveFindDeviceListener(TOnAddNewElement::Bind(this, &TLostDeviceLog::Found));
}

void TLostDeviceLog::Lost(std::int32_t, std::int32_t, std::int32_t type, const std::string& version,
                          const std::string& path) {
    FEntries.push_back({path, type, version, FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()), false});
}

void TLostDeviceLog::Found(std::int32_t, std::int32_t, std::int32_t, const std::string&,
                           const std::string& path) {
    for (TReportLostDevice& entry : FEntries) {
        if (entry.Path == path) {
            entry.FoundAgain = true;
        }
    }
}
