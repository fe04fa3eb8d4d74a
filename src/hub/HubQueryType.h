#pragma once
// The kinds of hub requests, one per method of the hub's service, plus the error kinds the
// transport reports. The ordinal values are part of the wire protocol: the connect test
// sends them as request ids, and error events carry them.

#include <cstdint>
#include <string_view>

enum TjqType : std::int32_t {
    jtqUndefined = 0,
    jqtDevList = 1,
    jqtbusList = 2,
    jqtportList = 3,
    jqtrawCmd = 4,
    jqtSetBus = 5,
    jqtDelBus = 6,
    jqtSetPort = 7,
    jqtChageAddr = 8,
    jqtDevSave = 9,
    jqtAddDev = 10,
    jqtAddDevS = 11,
    jqtRemoveDev = 12,
    jqtBusTimeGet = 13,
    jqtBusTimeSet = 14,
    jqtWF_getNetworks = 15,
    jqtNC_getH = 16,
    jqtNC_getNtp = 17,
    jqtNC_setH = 18,
    jqtNC_setNtp = 19,
    jqtConnList = 20,
    jqtConnGet = 21,
    jqtConnSet = 22,
    jqtAuStart = 23,
    jqtAuLogin = 24,
    jqtAuToken = 25,
    jqtAuList = 26,
    jqtAuUAdd = 27,
    jqtAuUDel = 28,
    jqtAuUEdit = 29,
    jqtCnfgCurr = 30,
    jqtCnfgSetup = 31,
    jqtCnfgSArr = 32,
    jqtCnfgSStr = 33,
    jqtCnfgApply = 34,
    jqtCnfgValid = 35,
    jqtLogAlloc = 36,
    jqtLogGetData = 37,
    jqtCertMake = 38,
    jqtCertInit = 39,
    jqtCertRead = 40,
    jqtCertMakeReq = 41,
    jqtCertInitReq = 42,
    jqtCertReadReq = 43,
    jqtCertInitW = 44,
    jqtCertWrite = 45,
    jqtCertApply = 46,
    jqtCertCWrite = 47,
    jqtCertCRead = 48,
    jqtUpdInitW = 49,
    jqtUpdWrite = 50,
    jqtUpdCWrite = 51,
    jqtWSError = 52,    // socket error
    jqtWSExcept = 53,   // exception while talking to the hub
    jqtVerifyPeer = 54, // certificate rejected
    jqtError = 55,      // failure while handling a notification
    jqtDevInfoGet = 56,
    jqtEthernet = 57,
    jqtWiFi = 58,
    jqtAEthernet = 59,
    jqtAWiFi = 60,
    jqtPing = 61,
    jqtConnect = 62, // the connection could not be opened
    jqtDefTimings = 63,
    jqtDefOptions = 64,
    jqtDevLock = 65,
    jqtDevUnlock = 66,
    jqtGetLockCounter = 67,
    jqtDevLock2 = 68,
    jqtGetCurrTime = 69,
    jqtGetListTimeZones = 70,
    jqtSetCurrTime = 71,
};

inline constexpr std::int32_t jqtLast = jqtSetCurrTime;

// The hub method a query type sends; empty for the error kinds that send nothing.
std::string_view HubMethodName(TjqType type);
