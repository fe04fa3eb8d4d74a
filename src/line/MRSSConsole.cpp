// The manager's forwarding of console-mode news: what a session learns from its KT50
// consoles reaches the data source with Sender 2 and the console's record.

#include "line/MRSS.h"

void TMRSS::ConnectConsole(TRebuildRss& session) {
    auto port = [](TRebuildRss& rs) { return static_cast<std::uint8_t>(rs.getComport()); };
    session.FRSNewPKU = [this, port](TRSSession& s, const TPKUNotice& n) {
        auto& rs = static_cast<TRebuildRss&>(s);
        if (OnMNewDevice) {
            // The console itself: hook address 0, type and version in its record.
            OnMNewDevice(&rs, port(rs), 0, -1, 0, SenderConsole, &n.PKU, Now());
        }
        if (n.AddrHook <= 0 && n.PKU.Addr != 0) {
            if (rs.GetCodeSession()) {
                rs.AssignCryptKey(n.PKU.Addr);
            }
            rs.AssignTime(n.PKU.Addr);
        }
    };
    session.FRSLostPKU = [this, port](TRSSession& s, const TPKUNotice& n) {
        auto& rs = static_cast<TRebuildRss&>(s);
        if (OnMLostDevice) {
            const auto addr = static_cast<std::uint8_t>(n.AddrHook < 0 ? 0 : n.AddrHook);
            OnMLostDevice(&rs, port(rs), addr, SenderConsole, &n.PKU, Now());
        }
    };
    session.FInitializationDeviceConnectToPKU = [this](TRSSession& s, const TPKUNotice& n) {
        auto& rs = static_cast<TRebuildRss&>(s);
        if (OnMNewInitializationDeviceConnectToPKU) {
            OnMNewInitializationDeviceConnectToPKU(&rs, n.PKU, n.AddrHook);
        }
    };
    session.FRSNewEventPKU = [this, port](TRSSession& s, const TStructEventFromPKU& ev) {
        auto& rs = static_cast<TRebuildRss&>(s);
        if (OnMNewEvent) {
            OnMNewEvent(&rs, port(rs), ev.DataBody.DateTime, ev.DataBody.Data, SenderConsole, &ev);
        }
    };
}
