#pragma once
// A managed line session on port 1 talking to velta-sim over a real pseudo-terminal: its
// transport settings point the port at the simulator's slave side. The registry store of
// the test process is a temporary file, so that nothing reaches the user's.

#include "VeltaSim.h"
#include "common/Registry.h"
#include "line/RSSForm.h"
#include "line/RebuildRss.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempRegistry.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

// The serial transport on the simulator's slave side.
inline TLineTransportSettings SimTransport(const TVeltaSim& sim) {
    TLineTransportSettings transport;
    transport.DevicePath = sim.SlavePath();
    return transport;
}

// What the session reported, by kind.
struct TSessionLog {
    std::vector<int> Found, Lost, False;
    std::vector<TStringBytes> Events;
    std::map<int, TStringBytes> Answers;

    int Count(const std::vector<int>& v, int a) const {
        return static_cast<int>(std::count(v.begin(), v.end(), a));
    }
};

class SessionSim : public ::testing::Test {
protected:
    void SetUp() override { UseTemporaryRegistry(); }
    void TearDown() override {
        session.reset();
        sim.reset();
    }

    // Starts the simulator with the scenario and a session on it (work off).
    void StartLine(TSimScenario scenario) {
        sim = std::make_unique<TVeltaSim>(scenario);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        session = std::make_unique<TRebuildRss>(&form);
        PointPortAtSim();
        form.SetReceiver([this](TRSSFORM*, const TRSNotice& n) { session->EventRSS(n); });
        TRSSessionSettings s = session->GetSettings();
        s.TimeoutConstant = 60; // generous: the machine may be loaded
        s.CmdTimeoutConstant = 100;
        s.StartTimeOut = 1;
        s.PauseFromSession = 0;
        session->SetSettings(s);
        session->setComport(1);
        session->FOnNewDevice = [this](TRebuildRss&, std::uint8_t a) { log.Found.push_back(a); };
        session->FOnLostDevice = [this](TRebuildRss&, std::uint8_t a) { log.Lost.push_back(a); };
        session->FOnFalseDevice = [this](TRebuildRss&, std::uint8_t a) { log.False.push_back(a); };
        session->FOnNewEvent = [this](TRebuildRss&, const TStringBytes& f) {
            log.Events.push_back(f);
        };
        session->FOnAnswer = [this](TRebuildRss&, std::uintptr_t, std::int32_t, std::int32_t guid,
                                    std::int64_t, const TMessage& m) {
            log.Answers[guid] = *static_cast<const TStringBytes*>(m.LParam);
        };
    }
    void PointPortAtSim() { session->SetTransportSettings(SimTransport(*sim)); }
    static TSimScenario FastLine(std::vector<TSimDevice> devices) {
        return FastSimLine(std::move(devices), "session test");
    }
    // Starts polling with a fast search and waits until every address was found.
    void SearchAll(const std::set<int>& addresses) {
        session->SetFastSearch(true);
        session->setWork(true);
        ASSERT_TRUE(PumpUntil([&] {
            std::set<int> found(log.Found.begin(), log.Found.end());
            return std::includes(found.begin(), found.end(), addresses.begin(), addresses.end());
        })) << "found "
            << log.Found.size();
    }

    TRSSFORM form;
    std::unique_ptr<TVeltaSim> sim;
    std::unique_ptr<TRebuildRss> session;
    TSessionLog log;
};
