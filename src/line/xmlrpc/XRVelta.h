#pragma once
// TXRVelta: a line the core server owns, reached through TfrRPC. A request frame goes to
// the core in clear (a scrambled one is unscrambled first, its checksum dropped) and waits
// there for its answer; the answer comes back scrambled as the session expects it, with
// the checksum added, and is read like bytes from a port.

#include "common/StringBytes.h"
#include "line/CommVeltaAbstract.h"
#include "line/LineSettings.h"
#include "line/xmlrpc/frRPC.h"

#include <functional>
#include <memory>

class TXRVelta : public TCommVeltaAbstract {
public:
    explicit TXRVelta(const TRemoteTransportArgs& args);
    ~TXRVelta() override;

    TfrRPC& Frame() { return *frRPC; }

    bool Send() override { return true; }
    bool Recv() override { return true; }
    void ClosePortFileHandle() override;
    // Unusable while no session with the core is open: the session reopens it then.
    bool IsInvalidHandleValue() const override { return !frRPC->InitXRRes(); }
    // Clears the buffers and opens the session with the core.
    bool CreateFile() override;
    bool GetCommState(TPortDC&) override { return true; }
    bool SetCommState(const TPortDC&) override { return true; }
    bool GetCommTimeOuts(TCommTimeouts&) override { return true; }
    bool SetCommTimeOuts(const TCommTimeouts&) override { return true; }
    bool SetupComm(std::uint32_t, std::uint32_t) override { return true; }
    bool EscapeCommFunction(ECommFunction) override { return true; }
    bool PurgeComm(std::uint32_t) override { return true; }
    // Hands a request frame of 5 bytes or more to the core and waits for the answer; a
    // shorter write (the checksum written on its own) counts as written and is not sent.
    bool WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) override;
    bool ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) override;
    bool ClearCommError(TCommStatus& status) override;
    bool SwitchesDirectionItself() const override { return true; }

private:
    TRemoteTransportArgs FArgs;
    std::unique_ptr<TfrRPC> frRPC;
    TStringBytes fOneWriteStr;
    TStringBytes fReceiveBuffer;
    std::size_t FReadPos = 0;
    std::uint8_t b = 0; // scrambling mask of the last request
};

// The maker the port settings carry for ObmenXMLRPC.
std::unique_ptr<TCommVeltaAbstract> MakeXRVelta(const TRemoteTransportArgs& args);
