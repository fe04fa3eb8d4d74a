#pragma once
// The devices the controller reports lost while a report is being made, with the time of
// the loss and whether they were found again afterwards.

#include "report/ServiceReport.h"

#include <cstdint>
#include <string>
#include <vector>

class TDeviceController;

class TLostDeviceLog {
public:
    explicit TLostDeviceLog(TDeviceController& controller);
    ~TLostDeviceLog();
    TLostDeviceLog(const TLostDeviceLog&) = delete;
    TLostDeviceLog& operator=(const TLostDeviceLog&) = delete;

    const std::vector<TReportLostDevice>& Entries() const { return FEntries; }

private:
    void Lost(std::int32_t adapterId, std::int32_t id, std::int32_t type,
              const std::string& version, const std::string& path);
    void Found(std::int32_t adapterId, std::int32_t id, std::int32_t type,
               const std::string& version, const std::string& path);

    TDeviceController& FController;
    std::vector<TReportLostDevice> FEntries;
};
