// The serial transport against a device peer on a real pseudo-terminal.
#include "line/ComVelta.h"

#include "LinePeers.h"
#include "line/LineExchange.h"
#include "line/LineFrames.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Answers a type query with type 25 version 1.05, scrambled back when the request was.
TBytes TypeAnswer(const DeviceFrames::TReceivedRequest& r) {
    if (r.Result != DeviceFrames::RC_OK) {
        return {};
    }
    return DeviceFrames::BuildAnswer(r.Address, TStringBytes{0, 25, 105}, r.Mask, r.Scrambled)
        .AsBytes();
}

struct TOpenPort {
    explicit TOpenPort(const std::string& path) : Port(1, path) {
        Port.SetLog([this](const std::string& line) { Log.push_back(line); });
    }
    bool Open() { return LineExchange::OpenSerial(Port, DC, 9600, Timeouts); }
    TComVelta Port;
    TPortDC DC;
    LineExchange::TTimeoutSettings Timeouts;
    std::vector<std::string> Log;
};

} // namespace

TEST(ComVelta, DevicePathAndPortNames) {
    EXPECT_EQ(TComVelta::DefaultDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(TComVelta(12).DevicePath(), "/dev/ttyS11");
    EXPECT_EQ(TComVelta(3, "/dev/ttyUSB0").DevicePath(), "/dev/ttyUSB0");
    EXPECT_EQ(LineExchange::SerialPortName(3), "COM3");
    EXPECT_EQ(LineExchange::SerialPortName(12), "\\\\.\\COM12");
}

TEST(ComVelta, PortThatCannotBeOpenedFailsWithALogLine) {
    struct Case {
        std::string Path;
        int Error;
    } cases[] = {{"/nonexistent/ttyZ9", ENOENT}, {"/dev/null", ENOTTY}};
    for (const Case& c : cases) {
        TOpenPort p(c.Path);
        EXPECT_FALSE(p.Open()) << c.Path;
        EXPECT_EQ(p.Port.LastError(), c.Error) << c.Path;
        EXPECT_TRUE(p.Port.IsInvalidHandleValue());
        ASSERT_EQ(p.Log.size(), 1u);
        EXPECT_NE(p.Log[0].find(c.Path), std::string::npos) << p.Log[0];
        // Calls on a port that is not open fail instead of touching a stale handle.
        std::uint8_t b = 0;
        std::size_t n = 0;
        EXPECT_FALSE(p.Port.WriteFile(&b, 1, n));
        EXPECT_FALSE(p.Port.ReadFile(&b, 1, n));
    }
}

TEST(ComVelta, SecondOpenOfTheSameDeviceIsRefused) {
    TPtyPeer peer;
    ASSERT_FALSE(peer.SlavePath().empty());
    TOpenPort first(peer.SlavePath()), second(peer.SlavePath());
    ASSERT_TRUE(first.Open());
    EXPECT_FALSE(second.Open());
    EXPECT_EQ(second.Port.LastError(), EBUSY);
    first.Port.ClosePortFileHandle();
    EXPECT_TRUE(second.Open());
}

TEST(ComVelta, RequestAndAnswerOverPseudoTerminal) {
    struct Case {
        const char* Name;
        bool SmartPI, OneWrite, Scrambled;
    } cases[] = {
        {"direction switching, two writes", false, false, false},
        {"direction switching, one write", false, true, false},
        {"SmartPI", true, false, false},
        {"scrambled", false, false, true},
    };
    for (const Case& c : cases) {
        TPtyPeer peer;
        peer.Serve(TypeAnswer);
        TOpenPort p(peer.SlavePath());
        ASSERT_TRUE(p.Open()) << c.Name;
        EXPECT_FALSE(p.Port.HasModemLines()); // a pseudo-terminal has none, and works anyway
        EXPECT_FALSE(p.Port.KernelRs485Active());
        EXPECT_TRUE(p.Port.IsPseudoTerminal());
        EXPECT_EQ(p.DC.BaudRate, 9600u);

        TSessionKeys keys;
        TStringBytes request = LineFrames::TypeQueryRequest(5);
        if (c.Scrambled) {
            keys.Set(5, 0x3C);
            request = LineFrames::BuildRequest(5, TStringBytes{27, 1, 0});
            LineFrames::CryptString(request, keys, true, 0x11);
        }
        LineFrames::TSealedRequest sealed = LineFrames::SealRequest(request, keys);
        p.Port.SetCommTimeOuts(
            LineExchange::RequestTimeouts(p.Timeouts, sealed.Info.Command, false, false, 5000));
        LineExchange::TExchangeSettings settings;
        settings.SmartPI = c.SmartPI;
        settings.IsOneWriteFile = c.OneWrite;
        LineExchange::TRawAnswer raw;
        ASSERT_EQ(LineExchange::Exchange(p.Port, sealed.Wire, true, settings, raw),
                  LineExchange::EX_OK)
            << c.Name;
        ASSERT_EQ(peer.Received().size(), 1u) << c.Name;
        EXPECT_EQ(peer.Received()[0], sealed.Wire.AsBytes()) << c.Name;
        if (c.Scrambled) {
            // The peer holds no key, so it answers in clear; unscrambling then garbles it.
            EXPECT_NE(LineFrames::CheckAnswer(raw.View(), sealed.Info).Result, LineFrames::AC_OK);
            continue;
        }
        LineFrames::TAnswerCheck check = LineFrames::CheckAnswer(raw.View(), sealed.Info);
        ASSERT_EQ(check.Result, LineFrames::AC_OK) << c.Name;
        LineFrames::TDeviceIdent ident = LineFrames::ParseTypeAnswer(check.Answer);
        EXPECT_EQ(ident.Type, 25);
        EXPECT_EQ(ident.Version, 105);
    }
}

TEST(ComVelta, ReceiptIsWrittenWithoutReading) {
    TPtyPeer peer;
    peer.Serve([](const DeviceFrames::TReceivedRequest&) { return TBytes{}; });
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    TSessionKeys keys;
    auto sealed = LineFrames::SealRequest(LineFrames::ReceiptRequest(7), keys);
    LineExchange::TRawAnswer raw;
    EXPECT_EQ(LineExchange::Exchange(p.Port, sealed.Wire, false, {}, raw), LineExchange::EX_OK);
    EXPECT_EQ(raw.Size, 0u);
    EXPECT_TRUE(WaitFor([&] { return peer.Received().size() == 1; }));
}

TEST(ComVelta, SilentDeviceGivesAnEmptyAnswerAfterTheTimeout) {
    TPtyPeer peer;
    peer.Serve([](const DeviceFrames::TReceivedRequest&) { return TBytes{}; });
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    TCommTimeouts t;
    t.ReadTotalTimeoutConstant = 100;
    p.Port.SetCommTimeOuts(t);
    TSessionKeys keys;
    auto sealed = LineFrames::SealRequest(LineFrames::PollRequest(7), keys);
    LineExchange::TRawAnswer raw;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(LineExchange::Exchange(p.Port, sealed.Wire, true, {}, raw), LineExchange::EX_OK);
    EXPECT_EQ(raw.Size, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    EXPECT_FALSE(p.Port.IsInvalidHandleValue());
}

TEST(ComVelta, AnswerArrivingInPiecesIsReadWhole) {
    TPtyPeer peer;
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    TCommTimeouts t;
    t.ReadTotalTimeoutConstant = 5000;
    p.Port.SetCommTimeOuts(t);
    TBytes answer = DeviceFrames::BuildAnswer(5, TStringBytes{58, 1, 2, 3, 4, 5, 6}).AsBytes();
    std::thread writer([&] {
        peer.WriteRaw(TBytes(answer.begin(), answer.begin() + 3));
        std::this_thread::sleep_for(30ms);
        peer.WriteRaw(TBytes(answer.begin() + 3, answer.end()));
    });
    LineExchange::TRawAnswer raw;
    EXPECT_TRUE(LineExchange::ReadAnswer(p.Port, raw));
    writer.join();
    EXPECT_EQ(TBytes(raw.View().begin(), raw.View().end()), answer);
}

TEST(ComVelta, IntervalTimeoutEndsAStalledAnswer) {
    TPtyPeer peer;
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    TCommTimeouts t;
    t.ReadIntervalTimeout = 50;
    t.ReadTotalTimeoutConstant = 20000;
    p.Port.SetCommTimeOuts(t);
    peer.WriteRaw({5, 9, 0});
    std::uint8_t buffer[10];
    std::size_t got = 0;
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(p.Port.ReadFile(buffer, 10, got));
    EXPECT_EQ(got, 3u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
}

TEST(ComVelta, DeviceThatGoesAwayFailsCleanlyAndCanBeReopenedLater) {
    auto peer = std::make_unique<TPtyPeer>();
    std::string path = peer->SlavePath();
    TOpenPort p(path);
    ASSERT_TRUE(p.Open());
    TCommTimeouts t;
    t.ReadTotalTimeoutConstant = 2000;
    p.Port.SetCommTimeOuts(t);
    peer->Hangup();

    std::uint8_t buffer[6];
    std::size_t got = 0;
    EXPECT_FALSE(p.Port.ReadFile(buffer, 6, got));
    EXPECT_EQ(p.Port.LastError(), EIO);
    EXPECT_TRUE(p.Port.IsInvalidHandleValue());
    ASSERT_FALSE(p.Log.empty());
    EXPECT_NE(p.Log.back().find("gone"), std::string::npos) << p.Log.back();

    // The exchange refuses a port that is gone; reopening fails with a log line, no crash.
    // The peer still pins the pseudo-terminal's number, so the old path cannot have been
    // handed to another test's pseudo-terminal meanwhile.
    TSessionKeys keys;
    LineExchange::TRawAnswer raw;
    EXPECT_EQ(LineExchange::Exchange(p.Port,
                                     LineFrames::SealRequest(LineFrames::PollRequest(1), keys).Wire,
                                     true, {}, raw),
              LineExchange::EX_INVALID);
    EXPECT_FALSE(p.Open());
    EXPECT_EQ(p.Port.LastError(), ENOENT);
    EXPECT_TRUE(p.Port.IsInvalidHandleValue());
    EXPECT_NE(p.Log.back().find("cannot open"), std::string::npos) << p.Log.back();
    peer.reset();
}

TEST(ComVelta, WriteToAVanishedDeviceFails) {
    TPtyPeer peer;
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    peer.Hangup();
    TSessionKeys keys;
    LineExchange::TRawAnswer raw;
    auto result = LineExchange::Exchange(
        p.Port, LineFrames::SealRequest(LineFrames::PollRequest(1), keys).Wire, true, {}, raw);
    EXPECT_NE(result, LineExchange::EX_OK);
    EXPECT_TRUE(p.Port.IsInvalidHandleValue());
}

TEST(ComVelta, AnswerWithoutTurnaroundIsNotDroppedOnAPseudoTerminal) {
    TPtyPeer peer;
    peer.Serve(TypeAnswer, 0ms);
    TOpenPort p(peer.SlavePath());
    ASSERT_TRUE(p.Open());
    EXPECT_FALSE(p.Port.MayEchoOwnFrame());
    TSessionKeys keys;
    for (int i = 0; i < 20; ++i) {
        auto sealed = LineFrames::SealRequest(LineFrames::TypeQueryRequest(5), keys);
        p.Port.SetCommTimeOuts(LineExchange::RequestTimeouts({}, 13, false, false, 5000));
        LineExchange::TRawAnswer raw;
        ASSERT_EQ(LineExchange::Exchange(p.Port, sealed.Wire, true, {}, raw), LineExchange::EX_OK);
        ASSERT_EQ(LineFrames::CheckAnswer(raw.View(), sealed.Info).Result, LineFrames::AC_OK) << i;
    }
}
