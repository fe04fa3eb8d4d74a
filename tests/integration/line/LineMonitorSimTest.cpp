// The line monitor on a session that talks to velta-sim over a pseudo-terminal: a search
// seen as request and answer pairs with their addresses, codes and latencies; answers the
// simulator spoils marked with a bad checksum; nothing more once the monitor is detached.

#include "SessionSim.h"
#include "line/LineMonitor.h"

#include <thread>

namespace {

struct TSeen {
    TMonitorFrame Frame;
    TDecodedFrame Decoded;
};

class LineMonitorSim : public SessionSim {
protected:
    void TearDown() override {
        if (session) {
            session->SetMonitor(nullptr);
        }
        SessionSim::TearDown();
    }
    // Every frame taken so far, decoded.
    const std::vector<TSeen>& Seen() {
        std::vector<TMonitorFrame> frames;
        monitor.Take(frames);
        for (const TMonitorFrame& f : frames) {
            seen.push_back({f, DecodeFrame(f.View(), f.Dir, f.Mask)});
        }
        return seen;
    }

    TLineMonitor monitor{1 << 16};
    std::vector<TSeen> seen;
};

TEST_F(LineMonitorSim, ASearchIsSeenAsRequestsAndTheirAnswers) {
    StartLine(FastLine({SimDevice(3, 4, 110), SimDevice(6, 25, 120)}));
    session->SetMonitor(&monitor);
    SearchAll({3, 6});
    // Some polls of the found devices after the search.
    ASSERT_TRUE(PumpUntil([&] {
        int polled = 0;
        for (const TSeen& s : Seen()) {
            polled += s.Frame.Dir == FD_RX && s.Decoded.Code == 2;
        }
        return polled >= 10;
    }));
    session->SetMonitor(nullptr);
    const auto& frames = Seen();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(monitor.Dropped(), 0u);

    std::set<int> typeAnswers;
    int answers = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TSeen& s = frames[i];
        EXPECT_TRUE(s.Decoded.CrcOk) << i;
        EXPECT_FALSE(s.Decoded.Scrambled) << i;
        if (i > 0) {
            EXPECT_LE(frames[i - 1].Frame.MonoUs, s.Frame.MonoUs) << i;
        }
        if (s.Frame.Dir == FD_TX) {
            EXPECT_EQ(s.Frame.LatencyUs, -1);
            continue;
        }
        // An answer follows the request to its own address, and only from a device.
        ++answers;
        ASSERT_GT(i, 0u);
        const TSeen& request = frames[i - 1];
        ASSERT_EQ(request.Frame.Dir, FD_TX) << i;
        EXPECT_EQ(s.Decoded.Address, request.Decoded.Address) << i;
        EXPECT_TRUE(s.Decoded.Address == 3 || s.Decoded.Address == 6) << i;
        EXPECT_TRUE(CommandTable::IsAnswerAllowed(static_cast<std::uint8_t>(request.Decoded.Code),
                                                  static_cast<std::uint8_t>(s.Decoded.Code)))
            << request.Decoded.Code << " -> " << s.Decoded.Code;
        EXPECT_GE(s.Frame.LatencyUs, 0);
        EXPECT_LT(s.Frame.LatencyUs, 2'000'000);
        EXPECT_GE(s.Frame.MonoUs, request.Frame.MonoUs);
        if (request.Decoded.Code == LC_TYPE_QUERY) {
            ASSERT_EQ(s.Decoded.Code, LC_TYPE_ANSWER);
            ASSERT_FALSE(s.Decoded.Data.empty());
            EXPECT_EQ(s.Decoded.Data[0], s.Decoded.Address == 3 ? 4 : 25);
            typeAnswers.insert(s.Decoded.Address);
        }
    }
    EXPECT_EQ(typeAnswers, (std::set<int>{3, 6}));
    // Once the devices hold session keys, polls go scrambled and still read as polls.
    int keyedPolls = 0;
    for (const TSeen& s : frames) {
        keyedPolls += s.Frame.Dir == FD_TX && (s.Frame.Bytes[0] & 0x80) != 0 &&
                      s.Frame.Bytes[2] != 0 && s.Decoded.Code == LC_POLL;
    }
    EXPECT_GT(keyedPolls, 0);
    EXPECT_GE(answers, 12);
    // Requests to the empty addresses of the search stay unanswered.
    std::set<int> probed;
    for (const TSeen& s : frames) {
        if (s.Frame.Dir == FD_TX) {
            probed.insert(s.Decoded.Address);
        }
    }
    EXPECT_GT(probed.size(), 2u);
}

TEST_F(LineMonitorSim, SpoiledChecksumsAreMarkedBad) {
    StartLine(FastLine({SimDevice(3, 4, 110), SimDevice(6, 4, 110)}));
    session->SetMonitor(&monitor);
    SearchAll({3, 6});
    const std::size_t clean = Seen().size();
    for (const TSeen& s : seen) {
        EXPECT_TRUE(s.Decoded.CrcOk);
    }
    // From now on every answer's checksum is spoiled on its way.
    const std::uint64_t spoiled0 = sim->Counters().FCorruptedCrc;
    TSimFaultShares spoil;
    spoil.FCorruptCrc = 1;
    sim->Line().SetFaults(spoil);
    auto bad = [&](std::set<int>* from = nullptr) {
        int n = 0;
        for (std::size_t i = clean; i < Seen().size(); ++i) {
            if (seen[i].Frame.Dir == FD_RX && !seen[i].Decoded.CrcOk) {
                ++n;
                if (from != nullptr) {
                    from->insert(seen[i].Decoded.Address);
                }
            }
        }
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] {
        std::set<int> from;
        return bad(&from) >= 10 && from.size() == 2;
    }));
    session->Stop();
    session->SetMonitor(nullptr);
    Seen();
    int good = 0;
    std::set<int> from;
    for (std::size_t i = clean; i < seen.size(); ++i) {
        const TSeen& s = seen[i];
        if (s.Frame.Dir == FD_RX) {
            EXPECT_TRUE(s.Decoded.Complete);
            good += s.Decoded.CrcOk;
            if (!s.Decoded.CrcOk) {
                from.insert(s.Decoded.Address);
            }
        }
    }
    EXPECT_LE(good, 1); // an answer already under way when the faults were switched on
    EXPECT_EQ(from, (std::set<int>{3, 6}));
    // Every spoiled answer the simulator sent reached the monitor, marked bad (the last one
    // may have been under way when the session stopped).
    const auto spoiledSent = static_cast<int>(sim->Counters().FCorruptedCrc - spoiled0);
    EXPECT_LE(bad(), spoiledSent);
    EXPECT_GE(bad(), spoiledSent - 1);
}

TEST_F(LineMonitorSim, NoFrameReachesADetachedMonitor) {
    StartLine(FastLine({SimDevice(3, 4, 110)}));
    session->SetMonitor(&monitor);
    SearchAll({3});
    session->SetMonitor(nullptr);
    Seen();
    const std::size_t before = seen.size();
    EXPECT_GT(before, 0u);
    // The line goes on polling; the monitor hears nothing of it.
    const auto polls = session->GetCounters().StatSes;
    ASSERT_TRUE(PumpUntil([&] { return session->GetCounters().StatSes >= polls + 20; }));
    EXPECT_EQ(Seen().size(), before);
}

} // namespace
