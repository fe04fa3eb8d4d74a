#pragma once
// TLocalRSSessionLine: a serial line of the local data source, one port of the multi-port
// manager. Its tree id is the port number; its children are the devices found on it. The
// port's settings come from the data source's settings source when the line is opened.

#include "core/BaseLine.h"
#include "line/LineQuality.h"
#include "local/LineSettingsStore.h"

#include <cstdint>
#include <optional>
#include <string>

class TMRSS;
class TComPortProperty;
class TRebuildRss;

class TLocalRSSessionLine : public TBaseLine {
public:
    // `settings` must outlive the line.
    TLocalRSSessionLine(std::uint32_t treeID, ITreeInterface* parent, TMRSS& manager,
                        const TLineSettingsSource& settings);
    // An open line gives its port back to the manager.
    ~TLocalRSSessionLine() override;

    std::string name() const override { return FName; }
    ELineType lineType() override { return FMode; }

    // Opens the port on the manager. False when the port is busy or cannot be opened; the
    // port is then given back.
    bool OpenRS(std::uint32_t portNumber, EProtocolType protocol, std::int32_t PortBaudRate,
                bool CanReadEvent);
    // Converter lines are not opened by this data source: names the line, false.
    bool OpenEthernet(const std::string& host, std::int32_t Port, EProtocolType protocol,
                      bool CanReadEvent);

    bool saveToJson(TJson& obj) override;
    bool openFromJson(const TJson& obj) override;
    bool GetLineInfo(TLineInfo& info) const;

    bool FastSearchSupport() override { return true; }
    bool StartFastSearch() override;
    void StopFastSearch() override;
    ELineSearchState getSearchState() override;

    bool IsOpen() const { return FIsOpen; }
    std::uint32_t PortNumber() const { return FPortNumber; }
    std::int32_t PortBaud() const { return FportBaud; }
    EProtocolType Protocol() const { return FProtocol; }
    bool CanReadEvent() const { return FCanReadEvent; }
    // The manager's property of this line's port; nullptr when the port is gone.
    TComPortProperty* PortProperty() const;
    // The line-quality statistics of the port's session; nothing while the line is not open.
    std::optional<TLineQualitySnapshot> Quality() const;
    // The session of the port; nullptr while the line is not open.
    TRebuildRss* Session() const;

private:
    TMRSS& FManager;
    const TLineSettingsSource& FSettings;
    bool FIsOpen = false;
    std::string FName;
    ELineType FMode = LT_RS;
    std::uint32_t FPortNumber = 0;
    std::int32_t FportBaud = 0;
    EProtocolType FProtocol = PT_Velta;
    bool FCanReadEvent = false;
};
