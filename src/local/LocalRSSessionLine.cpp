#include "local/LocalRSSessionLine.h"

#include "common/AssertionFailure.h"
#include "line/MRSS.h"
#include "local/LocalLineJson.h"

TLocalRSSessionLine::TLocalRSSessionLine(std::uint32_t treeID, ITreeInterface* parent,
                                         TMRSS& manager, const TLineSettingsSource& settings)
    : TBaseLine(treeID, parent), FManager(manager), FSettings(settings) {}

TLocalRSSessionLine::~TLocalRSSessionLine() {
    // The devices go before the port, so nothing on the line outlives its session.
    clear();
    if (FIsOpen) {
        FIsOpen = false;
        FManager.DeletePort(static_cast<int>(FPortNumber));
    }
}

TComPortProperty* TLocalRSSessionLine::PortProperty() const {
    return FManager.GetOptionsComPortsFromNumber(static_cast<int>(FPortNumber));
}

std::optional<TLineQualitySnapshot> TLocalRSSessionLine::Quality() const {
    const TComPortProperty* property = FIsOpen ? PortProperty() : nullptr;
    if (property == nullptr || property->Port() == nullptr) {
        return std::nullopt;
    }
    return property->Port()->AsRebuildRSS().GetQuality();
}

TRebuildRss* TLocalRSSessionLine::Session() const {
    const TComPortProperty* property = FIsOpen ? PortProperty() : nullptr;
    return property != nullptr && property->Port() != nullptr ? &property->Port()->AsRebuildRSS()
                                                              : nullptr;
}

bool TLocalRSSessionLine::OpenRS(std::uint32_t portNumber, EProtocolType protocol,
                                 std::int32_t PortBaudRate, bool CanReadEvent) {
    FMode = LT_RS;
    FPortNumber = portNumber;
    FProtocol = protocol;
    FCanReadEvent = CanReadEvent;
    FportBaud = PortBaudRate;
    FName = "COM" + std::to_string(portNumber);

    const int number = static_cast<int>(portNumber);
    TComPortProperty* property = FManager.AddPort(number);
    if (property == nullptr || property->Port() == nullptr) {
        return false;
    }
    if (FSettings.Read) {
        property->ApplySettings(FSettings.Read(number));
    }
    // What the user changes while the line runs is kept when the port goes away.
    property->OnWriteBack = FSettings.WriteBack;
    property->SetActive(false);
    property->SetLoopInterface(protocol == PT_Velta      ? loopStandart
                               : protocol == PT_VeltaPro ? loopPKU
                                                         : loopNone);
    IRebuildRSS* session = property->Port();
    if (session->CheckBusyPort()) {
        FManager.DeletePort(number);
        return false;
    }
    session->setNoAcknowledge(!CanReadEvent);
    if (protocol == PT_VeltaPro) {
        session->SetPortBaud(PortBaudRate);
    }
    property->SetFastSearch(true);
    property->SetActive(true);
    // A port that does not open (no such device, no converter) is no line: the session
    // would otherwise sit idle while the line looked open.
    if (!property->Active()) {
        property->SetFastSearch(false);
        FManager.DeletePort(number);
        return false;
    }
    FIsOpen = true;
    return true;
}

bool TLocalRSSessionLine::OpenEthernet(const std::string& host, std::int32_t Port, EProtocolType,
                                       bool) {
    FMode = LT_Ethernet;
    FName = "Ethernet: " + host + ":" + std::to_string(Port);
    return false;
}

bool TLocalRSSessionLine::saveToJson(TJson& obj) {
    if (FMode != LT_RS) {
        obj["type"] = "ethernet";
        return false;
    }
    LocalLineJson::WriteComLine(obj, FPortNumber, FportBaud, FProtocol, FCanReadEvent);
    return true;
}

bool TLocalRSSessionLine::openFromJson(const TJson& obj) {
    try {
        const auto request = LocalLineJson::ReadLine(obj);
        if (!request) {
            return false;
        }
        if (request->Mode == LT_Ethernet) {
            return OpenEthernet(request->Host, request->Port, request->Protocol,
                                request->ReadEvent);
        }
        SetTreeID(request->PortNumber);
        return OpenRS(request->PortNumber, request->Protocol, request->Baud, request->ReadEvent);
    } catch (...) {
        return false;
    }
}

bool TLocalRSSessionLine::GetLineInfo(TLineInfo& info) const {
    info.LineID = FPortNumber;
    info.lineType = FMode;
    info.protocol = FProtocol;
    info.portBaudRate = FportBaud;
    info.allowReadEvent = FCanReadEvent;
    info.LineName = FName;
    return true;
}

bool TLocalRSSessionLine::StartFastSearch() {
    TComPortProperty* property = PortProperty();
    ZAssert(property != nullptr, "LocalDataSource", 926);
    property->SetActive(false);
    property->SetFastSearch(true);
    property->SetActive(true);
    return property->FastSearch();
}

void TLocalRSSessionLine::StopFastSearch() {
    TComPortProperty* property = PortProperty();
    ZAssert(property != nullptr, "LocalDataSource", 939);
    property->SetFastSearch(false);
}

ELineSearchState TLocalRSSessionLine::getSearchState() {
    TComPortProperty* property = PortProperty();
    ZAssert(property != nullptr && property->Port() != nullptr, "LocalDataSource", 783);
    return property->Port()->GetFastSearch() ? LSS_FASTSEARCH : LSS_BASESEARCH;
}
