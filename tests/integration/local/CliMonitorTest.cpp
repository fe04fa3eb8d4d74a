// zonari-cli monitor against velta-sim on a pseudo-terminal: the frames as JSON lines with
// exactly their keys, request and answer pairs of the search, and the same frames in the
// capture file with the session key of each scrambled request; the capture read by the
// Wireshark dissector as the monitor prints it; the text form; the lines the monitor cannot
// show.

#include "CliFixture.h"
#include "support/PcapngReader.h"
#include "support/VeltaDissector.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

TEST_F(CliFixture, MonitorPrintsTheFramesAndWritesThemToTheCapture) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 2});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    const std::string capture = (home / "line.pcapng").string();
    // The search finds device 1 and sets it up in about 20 frames, then finds device 2: 40
    // frames hold both, however slowly the machine runs.
    const TCliResult r =
        RunCli({"monitor", "--serial", QString::fromStdString(pty), "--json", "--frames", "40",
                "--seconds", "120", "--capture", QString::fromStdString(capture)});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(r.Out);
    ASSERT_EQ(lines.size(), 40u) << r.Out;

    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6})");
    const std::set<std::string> txKeys = {"time", "dir",  "address", "command",
                                          "name", "data", "crc",     "scrambled"};
    std::set<std::string> rxKeys = txKeys;
    rxKeys.insert("latency_us");
    std::set<int> answered;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& f = lines[i];
        std::set<std::string> keys;
        for (const auto& [key, value] : f.items()) {
            keys.insert(key);
        }
        const bool rx = f["dir"] == "rx";
        ASSERT_TRUE(rx || f["dir"] == "tx") << f.dump();
        EXPECT_EQ(keys, rx ? rxKeys : txKeys) << f.dump();
        EXPECT_TRUE(std::regex_match(f["time"].get<std::string>(), isoTime)) << f.dump();
        EXPECT_EQ(f["crc"], "ok") << f.dump();
        EXPECT_EQ(f["scrambled"], false) << f.dump();
        EXPECT_TRUE(f["data"].is_array());
        if (rx) {
            // The answer comes from the address of the request before it.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(lines[i - 1]["dir"], "tx");
            EXPECT_EQ(f["address"], lines[i - 1]["address"]) << f.dump();
            EXPECT_GE(f["latency_us"].get<long long>(), 0);
            answered.insert(f["address"].get<int>());
            if (lines[i - 1]["command"] == 13) {
                EXPECT_EQ(f["command"], 0);
                EXPECT_EQ(f["name"], "type and version");
            }
        }
    }
    EXPECT_EQ(answered, (std::set<int>{1, 2})) << r.Out;
    // A poll and its answer, by name.
    bool poll = false;
    for (const json& f : lines) {
        poll = poll || (f["dir"] == "tx" && f["command"] == 1 && f["name"] == "poll");
    }
    EXPECT_TRUE(poll);

    // The capture holds the same frames, in the same order and directions.
    std::string error;
    const auto file = ReadPcapng(capture, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Interfaces.size(), 1u);
    EXPECT_EQ(file->Interfaces[0].LinkType, 147);
    ASSERT_EQ(file->Packets.size(), lines.size());
    int inClear = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TPcapngPacket& p = file->Packets[i];
        ASSERT_TRUE(p.Flags);
        EXPECT_EQ(*p.Flags & 3u, lines[i]["dir"] == "rx" ? 1u : 2u) << i;
        ASSERT_GE(p.Bytes.size(), 4u);
        EXPECT_EQ(p.Bytes[0] & 0x7F, lines[i]["address"].get<int>()) << i;
        // The capture keeps the wire bytes: scrambled bodies stay scrambled there.
        if ((p.Bytes[0] & 0x80) == 0) {
            const std::size_t codeAt = lines[i]["dir"] == "rx" ? 2 : 3;
            EXPECT_EQ(p.Bytes[codeAt], lines[i]["command"].get<int>()) << i;
            ++inClear;
        }
    }
    EXPECT_GT(inClear, 0);
}

// A request whose body went scrambled: bit 7 of the address and a key byte.
bool ScrambledRequest(const TPcapngPacket& p) {
    return (p.Flags.value_or(0) & 3u) == 2u && p.Bytes.size() > 3 && (p.Bytes[0] & 0x80) != 0 &&
           p.Bytes[2] != 0;
}

// One run serves both checks; it lasts until both devices took their keys, which takes
// longer on a loaded machine.
TEST_F(CliFixture, MonitorCaptureCarriesTheSessionKeysWhichTheDissectorUses) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 2});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    const std::string capture = (home / "line.pcapng").string();
    // The run ends once both devices confirmed a key and a few frames went after that.
    const auto whole = [](const std::string& out) { return out.substr(0, out.rfind('\n') + 1); };
    const TCliResult r =
        RunCliUntil({"monitor", "--serial", QString::fromStdString(pty), "--json", "--seconds",
                     "120", "--capture", QString::fromStdString(capture)},
                    [&](const std::string& out, const std::string&) {
                        std::set<int> keyed;
                        std::size_t after = 0;
                        for (const auto& f : JsonLines(whole(out))) {
                            ++after;
                            if (f["dir"] == "rx" && f["command"] == 18 &&
                                keyed.insert(f["address"].get<int>()).second) {
                                after = 0;
                            }
                        }
                        return keyed.size() == 2 && after >= 20;
                    });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(whole(r.Out));
    std::string error;
    const auto file = ReadPcapng(capture, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Packets.size(), lines.size());

    // The keys as the line negotiated them: an offer (command 17, data k, k) confirmed by
    // answer 18 with k. Each request scrambled afterwards carries its address's key.
    std::map<int, int> keys;
    std::vector<int> keyOf(lines.size(), -1); // the key each frame's exchange went with
    int scrambled = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& f = lines[i];
        const TPcapngPacket& p = file->Packets[i];
        if (f["dir"] == "rx" && f["command"] == 18 && i > 0 && lines[i - 1]["command"] == 17) {
            const int offered = lines[i - 1]["data"][0].get<int>();
            if (f["data"].size() > 0 && f["data"][0] == offered) {
                keys[f["address"].get<int>()] = offered;
            }
        }
        if (f["dir"] == "rx" && i > 0) {
            keyOf[i] = keyOf[i - 1];
        }
        if (!ScrambledRequest(p)) {
            EXPECT_TRUE(p.Comments.empty()) << i << " " << f.dump();
            continue;
        }
        ++scrambled;
        const auto key = keys.find(f["address"].get<int>());
        ASSERT_NE(key, keys.end()) << "scrambled before a key was confirmed: " << f.dump();
        keyOf[i] = key->second;
        char expected[32];
        std::snprintf(expected, sizeof expected, "velta session key: 0x%02X", key->second);
        EXPECT_EQ(p.Comments, std::vector<std::string>{expected}) << i << " " << f.dump();
    }
    EXPECT_EQ(keys.size(), 2u) << r.Out;
    EXPECT_GT(scrambled, 0) << r.Out;

    // The dissector reads every frame as the monitor printed it, scrambled ones in clear.
    if (!TsharkInstalled()) {
        std::cout << "tshark is not installed: the capture was not dissected\n";
        return;
    }
    const auto frames = DissectWithVelta(capture, false, error);
    ASSERT_TRUE(frames) << error;
    ASSERT_EQ(frames->size(), lines.size());
    int inClear = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& f = lines[i];
        const TDissectedFrame& d = (*frames)[i];
        const TPcapngPacket& p = file->Packets[i];
        EXPECT_EQ(d.Inbound, f["dir"] == "rx") << i;
        EXPECT_EQ(d.Data, f["data"].get<std::vector<std::uint8_t>>()) << i << " " << f.dump();
        if (f["scrambled"] == true) {
            // A device answering with a key the program no longer holds (it forgets a key
            // when it loses the device): left scrambled by both.
            EXPECT_FALSE(d.Code) << i;
            EXPECT_EQ(d.Descrambled, false) << i << " " << f.dump();
            continue;
        }
        ASSERT_TRUE(f["command"].is_number()) << f.dump();
        EXPECT_EQ(d.Code, f["command"].get<int>()) << i << " " << f.dump();
        const bool wasScrambled = d.Inbound ? (p.Bytes[0] & 0x80) != 0 : ScrambledRequest(p);
        if (wasScrambled) {
            EXPECT_EQ(d.Descrambled, true) << i << " " << f.dump();
            EXPECT_EQ(d.SessionKey, keyOf[i]) << i;
            inClear += d.Descrambled == true;
        }
    }
    EXPECT_GT(inClear, 0) << r.Out;
}

TEST_F(CliFixture, MonitorTextHasOneLinePerFrame) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    const TCliResult r =
        RunCli({"monitor", "--serial", QString::fromStdString(pty), "--seconds", "1.5"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::regex tx(R"(\S+ tx +\d+ +\d+ .*crc ok)");
    const std::regex rx(R"(\S+ rx +1 +\d+ .*crc ok  latency \d+ us)");
    int txLines = 0, rxLines = 0;
    std::istringstream in(r.Out);
    for (std::string line; std::getline(in, line);) {
        txLines += std::regex_match(line, tx);
        rxLines += std::regex_match(line, rx);
        EXPECT_TRUE(std::regex_match(line, tx) || std::regex_match(line, rx)) << line;
    }
    EXPECT_GT(txLines, 0);
    EXPECT_GT(rxLines, 0);
}

TEST_F(CliFixture, MonitorOverTheUdpConverterSeesTheSameExchanges) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string where =
        StartSim({"--udp", "127.0.0.2:0", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(where.empty());
    const TCliResult r =
        RunCli({"monitor", "--udp", QString::fromStdString(where), "--json", "--seconds", "3"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(r.Out);
    int typeAnswers = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i]["dir"] == "rx") {
            EXPECT_EQ(lines[i]["address"], 1);
            EXPECT_EQ(lines[i - 1]["dir"], "tx");
            EXPECT_EQ(lines[i]["crc"], "ok");
            typeAnswers += lines[i - 1]["command"] == 13 && lines[i]["command"] == 0;
        }
    }
    EXPECT_GT(typeAnswers, 0) << r.Out;
}

TEST_F(CliFixture, MonitorRefusesLinesWhoseFramesItCannotSee) {
    const struct {
        QStringList Args;
        const char* Says;
    } cases[] = {
        {{"monitor", "--hub", "127.0.0.1:1"}, "needs a serial or UDP line"},
        {{"monitor", "--serial", "/dev/null", "--protocol", "veltapro"}, "direct mode"},
        {{"monitor", "--serial", "/dev/null", "--capture"}, "--capture needs a value"},
        {{"events", "--serial", "/dev/null", "--capture", "x.pcapng"}, "unknown option"},
        {{"monitor", "--serial", "/dev/null", "--frames", "0"}, "bad --frames \"0\""},
        {{"monitor", "--serial", "/dev/null", "--frames", "-3"}, "bad --frames"},
        {{"monitor", "--serial", "/dev/null", "--frames", "12x"}, "bad --frames"},
        {{"events", "--serial", "/dev/null", "--frames", "5"}, "unknown option"},
    };
    for (const auto& c : cases) {
        const TCliResult r = RunCli(c.Args, 30000);
        EXPECT_EQ(r.Exit, 2) << c.Args.join(" ").toStdString();
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
}

TEST_F(CliFixture, MonitorTellsWhenTheCaptureCannotBeWritten) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    const TCliResult r = RunCli({"monitor", "--serial", QString::fromStdString(pty), "--seconds",
                                 "1", "--capture", "/nonexistent-folder/line.pcapng"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Err.find("cannot write the capture file"), std::string::npos) << r.Err;
}

} // namespace
