// zonari-cli against velta-sim: the tree over a pseudo-terminal and over the UDP
// converter, events with their texts, times and raw bytes, the daily event log, devices
// lost and found again, and the errors and their exit codes.

#include "CliFixture.h"
#include "support/NonLoopbackAddress.h"

#include <QRegularExpression>
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

const json* DeviceAt(const json& tree, int address) {
    for (const auto& device : tree["devices"]) {
        if (device["address"] == address) {
            return &device;
        }
    }
    return nullptr;
}

const json* ElementAt(const json& device, const std::string& path) {
    for (const auto& element : device["elements"]) {
        if (element["path"] == path) {
            return &element;
        }
    }
    return nullptr;
}

// The checks both transports must pass: device 1 with its static information and rows,
// device 6 with its loops typed from the device.
void CheckDemoTree(const json& tree) {
    ASSERT_EQ(tree["devices"].size(), 2u) << tree.dump(1);
    const json* panel = DeviceAt(tree, 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)["path"], "/0/1/1");
    EXPECT_EQ((*panel)["type"], 0);
    EXPECT_EQ((*panel)["version"], "1.20");
    // The name comes from the language file of the program folder.
    EXPECT_EQ((*panel)["name"], "КП-0 пульт управления");
    EXPECT_EQ((*panel)["loader"], false);
    EXPECT_EQ((*panel)["lost"], false);
    EXPECT_EQ((*panel)["static"],
              (json{{"monitor", 12}, {"config", 310}, {"configMin", 300}, {"sub", 3}}));

    const json* loop = ElementAt(*panel, "/0/1/1/1");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ((*loop)["type"], 3);
    const json& rows = (*loop)["rows"];
    ASSERT_GE(rows.size(), 5u) << loop->dump(1);
    EXPECT_EQ(
        rows[0],
        (json{
            {"name", "Состояние"}, {"value", "ВЗЯТ"}, {"color", "#00A000"}, {"extended", false}}));
    EXPECT_EQ(rows[1]["name"], "АЦП");
    EXPECT_EQ(rows[1]["value"], "507");
    EXPECT_EQ(rows[2]["value"], "4690");
    EXPECT_EQ(rows[3]["value"], "1");
    EXPECT_EQ(rows[4]["value"], "12.50");
    // Every row of every element was read: none is left without a value.
    for (const auto& element : (*panel)["elements"]) {
        for (const auto& row : element["rows"]) {
            EXPECT_FALSE(row["value"].get<std::string>().empty()) << element.dump();
            EXPECT_TRUE(row["color"].is_null() || row["color"].get<std::string>().size() == 7);
        }
    }

    // Device 6: loops whose type is read from the device.
    const json* dynamicDevice = DeviceAt(tree, 6);
    ASSERT_NE(dynamicDevice, nullptr);
    const json* typed = ElementAt(*dynamicDevice, "/0/1/6/1");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ((*typed)["name"], "Аналоговый шлейф");
    ASSERT_GE((*typed)["rows"].size(), 3u);
    EXPECT_EQ((*typed)["rows"][0]["value"], "НОРМА");
    EXPECT_EQ((*typed)["rows"][1]["value"], "507");
    const json* relay = ElementAt(*dynamicDevice, "/0/1/6/4");
    ASSERT_NE(relay, nullptr);
    ASSERT_FALSE((*relay)["rows"].empty());
    EXPECT_EQ((*relay)["rows"][0]["value"], "ВЫКЛЮЧЕНО");
    EXPECT_EQ((*relay)["rows"][0]["color"], "#808080");
}

TEST_F(CliFixture, ScanOverAPseudoTerminalPrintsTheTree) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 6});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckDemoTree(json::parse(r.Out));
    // No user files were made: the run neither saved lines nor touched the settings' lines.
    EXPECT_FALSE(fs::exists(home / "zonari.lines"));
}

TEST_F(CliFixture, ScanOverTheUdpConverterPrintsTheSameTree) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 6});
    // The converter sits on an address of its own: the line binds the same port locally.
    const std::string where =
        StartSim({"--udp", "127.0.0.2:0", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(where.empty());
    const TCliResult r =
        RunCli({"scan", "--udp", QString::fromStdString(where), "--port", "1", "--json",
                "--seconds", "20"}); // silent addresses cost the converter's wait each
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckDemoTree(json::parse(r.Out));
    // The run's converter was kept in memory only.
    EXPECT_FALSE(fs::exists(home / "registry.ini"));
}

TEST_F(CliFixture, ScanOverTheCoreServerPrintsTheSameTree) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 6});
    const std::string where =
        StartSim({"--core", "127.0.0.1:0", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(where.empty());
    const TCliResult r = RunCli({"scan", "--xmlrpc", QString::fromStdString(where), "--callback",
                                 "127.0.0.1:0", "--json", "--seconds", "60"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckDemoTree(json::parse(r.Out));
    EXPECT_FALSE(fs::exists(home / "registry.ini"));
    // The service's log sits in the log folder with the answers the core sent.
    const std::string log = ReadWholeFile(home / "zonari-logs" / "logvelta21.txt");
    EXPECT_NE(log.find("Receive, MAC=02:00:00:00:00:06 Data="), std::string::npos);
    EXPECT_NE(log.find("DeleteMsgSubscriber Succes"), std::string::npos);
}

// A core on another address, no --callback: the program listens where the core sees it.
TEST_F(CliFixture, ScanOverACoreOnAnotherAddressNeedsNoCallback) {
    const fs::path scenario = WriteDemoLineScenario(home, {1, 6});
    std::vector<std::string> hosts = {"127.0.0.2"};
    if (const std::string other = NonLoopbackAddress(); !other.empty()) {
        hosts.push_back(other);
    }
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        const std::string where = StartSim({"--core", QString::fromStdString(host + ":0"), "-s",
                                            QString::fromStdString(scenario.string())});
        ASSERT_FALSE(where.empty());
        const TCliResult r = RunCli(
            {"scan", "--xmlrpc", QString::fromStdString(where), "--json", "--seconds", "60"});
        ASSERT_EQ(r.Exit, 0) << r.Err;
        CheckDemoTree(json::parse(r.Out));
        EXPECT_EQ(r.Err.find("unreachable"), std::string::npos) << r.Err;
    }
}

// The core takes every packet but cannot call back where we listen: the run says so.
TEST_F(CliFixture, ScanSaysWhenTheCoreCannotReachTheCallback) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string where =
        StartSim({"--core", "127.0.0.2:0", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(where.empty());
    // The core sees us at 127.0.0.1.
    const TCliResult r = RunCli({"scan", "--xmlrpc", QString::fromStdString(where), "--callback",
                                 "127.0.0.3:0", "--seconds", "15"});
    const std::regex said(
        R"(zonari-cli: No callback from the core 127\.0\.0\.2:\d+ for 3 packets it took: the )"
        R"(callback 127\.0\.0\.3:\d+ is probably unreachable from the core\n)");
    EXPECT_TRUE(std::regex_search(r.Err, said)) << r.Err;
    // Once per silent spell, not once a packet.
    EXPECT_EQ(r.Err.find("probably unreachable"), r.Err.rfind("probably unreachable")) << r.Err;
}

TEST_F(CliFixture, ScanTextFormHasOneLinePerDeviceAndIndentedRows) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty)});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("/0/1/1 "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\n  /0/1/1/1 "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\n    Состояние: ВЗЯТ #00A000\n"), std::string::npos) << r.Out;
}

TEST_F(CliFixture, EventsArriveWithTextsTimesRawBytesAndReachTheLog) {
    // Device 1 reports events from the third second; device 2 goes away and comes back.
    const fs::path scenario = WriteDemoLineScenario(home, {1, 2}, 3, 4);
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    // The run ends once an event came and the device was found, lost and found again.
    const auto whole = [](const std::string& out) { return out.substr(0, out.rfind('\n') + 1); };
    const TCliResult r = RunCliUntil(
        {"events", "--serial", QString::fromStdString(pty), "--seconds", "120", "--json"},
        [&](const std::string& out, const std::string&) {
            int events = 0;
            int second = 0;
            for (const auto& line : JsonLines(whole(out))) {
                events += line["kind"] == "event";
                second += line["kind"] != "event" && line["path"] == "/0/1/2";
            }
            return events > 0 && second >= 3;
        });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto lines = JsonLines(whole(r.Out));
    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})");
    std::vector<json> events;
    std::vector<std::string> notices;
    for (const auto& line : lines) {
        if (line["kind"] == "event") {
            events.push_back(line);
        } else {
            notices.push_back(line["kind"].get<std::string>() + " " +
                              line["path"].get<std::string>());
        }
    }
    ASSERT_FALSE(events.empty()) << r.Out;
    const json& first = events.front();
    EXPECT_EQ(first["path"], "/0/1/1");
    EXPECT_FALSE(first["text"].get<std::string>().empty());
    EXPECT_TRUE(std::regex_match(first["time"].get<std::string>(), isoTime)) << first.dump();
    ASSERT_GE(first["raw"].size(), 6u);
    EXPECT_EQ(first["raw"][0], 2);
    EXPECT_EQ(first["raw"][1], 1); // the device's address
    // Found, lost and found again, in that order, for the device that went away.
    std::vector<std::string> second;
    for (const auto& n : notices) {
        if (n.ends_with("/0/1/2")) {
            second.push_back(n);
        }
    }
    ASSERT_GE(second.size(), 3u) << r.Out;
    EXPECT_EQ(second[0], "found /0/1/2");
    EXPECT_EQ(second[1], "lost /0/1/2");
    EXPECT_EQ(second[2], "found /0/1/2");

    // The daily log holds the event line with its raw bytes.
    std::string raw;
    for (const auto& b : first["raw"]) {
        raw += (raw.empty() ? "" : "-") + std::to_string(b.get<int>());
    }
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.path().filename().string().starts_with("Event_")) {
            log = ReadWholeFile(entry.path());
        }
    }
    const std::string text = first["text"].get<std::string>();
    EXPECT_NE(log.find("[/0/1/1] "), std::string::npos) << log;
    EXPECT_NE(log.find(": " + text + " " + raw + "\r\n"), std::string::npos) << log;
}

TEST_F(CliFixture, TheProgramRunFromItsOwnFolderWritesTheEventLog) {
    // A copy of the built program folder, run as it stands: no program home set, so the
    // log folder lies beside the executables.
    const fs::path copy = home / "bin";
    fs::copy(BinFolder(), copy, fs::copy_options::recursive);
    // Logs of earlier runs from the build folder are not part of the program.
    fs::remove_all(copy / "zonari-logs");
    // The device reports an event every other second: each run sees its events soon.
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    json line;
    std::ifstream(scenario) >> line;
    for (auto& event : line["devices"][0]["events"]) {
        event["at"] = 1;
        event["every"] = 2;
    }
    std::ofstream(scenario) << line.dump(1);
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    // Each run ends once it printed the events it waits for (and the notice it waits for).
    auto run = [&](std::size_t events, const std::string& notice) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ZONARI_HOME");
        env.remove("ZONARI_REGISTRY");
        const TCliResult r =
            RunUntil(copy / "zonari-cli", env,
                     {"events", "--serial", QString::fromStdString(pty), "--seconds", "120"},
                     [&](const std::string& out, const std::string& err) {
                         std::size_t printed = 0;
                         for (auto at = out.find("[/0/1/1] "); at != std::string::npos;
                              at = out.find("[/0/1/1] ", at + 1)) {
                             printed += out.find('\n', at) != std::string::npos;
                         }
                         return printed >= events && err.find(notice) != std::string::npos;
                     });
        EXPECT_EQ(r.Exit, 0);
        return r.Err;
    };
    auto eventLogLines = [&] {
        std::size_t lines = 0;
        for (const auto& entry : fs::directory_iterator(copy / "zonari-logs")) {
            if (entry.path().filename().string().starts_with("Event_")) {
                std::ifstream in(entry.path(), std::ios::binary);
                for (std::string line; std::getline(in, line);) {
                    lines += line.starts_with("[/0/1/1] ");
                }
            }
        }
        return lines;
    };

    // A log folder that cannot be made is told once, not once per event: the run goes on
    // over two events.
    WriteWholeFile(copy / "zonari-logs", "in the way");
    const std::string notice = "cannot write the log file " + (copy / "zonari-logs").string();
    std::istringstream err(run(2, notice + "/Event_"));
    std::vector<std::string> reports;
    for (std::string line; std::getline(err, line);) {
        if (const auto at = line.find(notice); at != std::string::npos) {
            reports.push_back(line.substr(at, line.find(' ', at + notice.size()) - at));
        }
    }
    const std::set<std::string> files(reports.begin(), reports.end());
    EXPECT_EQ(files.size(), reports.size()) << err.str();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
        return f.find("/Event_") != f.npos;
    })) << err.str();

    fs::remove(copy / "zonari-logs");
    EXPECT_EQ(run(1, "").find("cannot write"), std::string::npos);
    EXPECT_GT(eventLogLines(), 0u);
}

TEST_F(CliFixture, ConsoleModeFindsTheConsolesAndTheirEvents) {
    const fs::path scenario = BinFolder() / "sim" / "console.json";
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    std::set<std::string> found;
    std::vector<json> events;
    const auto read = [&](const std::string& out) {
        found.clear();
        events.clear();
        for (const auto& line : JsonLines(out.substr(0, out.rfind('\n') + 1))) {
            if (line["kind"] == "found") {
                found.insert(line["path"].get<std::string>() + " " +
                             std::to_string(line["type"].get<int>()));
            } else if (line["kind"] == "event") {
                events.push_back(line);
            }
        }
    };
    // The run ends once both consoles, the device under the first and an event are there.
    const TCliResult r = RunCliUntil({"events", "--serial", QString::fromStdString(pty),
                                      "--protocol", "veltapro", "--seconds", "120", "--json"},
                                     [&](const std::string& out, const std::string&) {
                                         read(out);
                                         return found.contains("/0/1/3 0") &&
                                                found.contains("/0/1/7 0") &&
                                                found.contains("/0/1/3/1 4") && !events.empty();
                                     });
    ASSERT_EQ(r.Exit, 0) << r.Err;
    read(r.Out);
    EXPECT_TRUE(found.contains("/0/1/3 0")) << r.Out;
    EXPECT_TRUE(found.contains("/0/1/7 0")) << r.Out;
    EXPECT_TRUE(found.contains("/0/1/3/1 4")) << r.Out;
    ASSERT_FALSE(events.empty()) << r.Out;
    // A console event names the console and the device under it.
    EXPECT_TRUE(events.front()["path"].get<std::string>().starts_with("/0/1/3/") ||
                events.front()["path"].get<std::string>().starts_with("/0/1/7/"))
        << events.front().dump();
    EXPECT_EQ(events.front()["raw"][0], 2);
    EXPECT_FALSE(events.front()["text"].get<std::string>().empty());
}

// Without event reading the consoles still answer: they are identified, their own
// elements and those of their hooked devices are read, and the hooked devices follow
// their console.
void CheckConsoleTree(const json& tree) {
    std::vector<std::string> paths;
    for (const auto& device : tree["devices"]) {
        paths.push_back(device["path"]);
    }
    ASSERT_EQ(paths,
              (std::vector<std::string>{"/0/1/3", "/0/1/3/1", "/0/1/3/12", "/0/1/7", "/0/1/7/2"}))
        << tree.dump(1);
    const json& console = tree["devices"][0];
    EXPECT_EQ(console["name"], "КП-0 пульт управления");
    EXPECT_EQ(console["version"], "2.10");
    EXPECT_EQ(console["static"]["monitor"], 12);
    const json* loop = ElementAt(console, "/0/1/3/1");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ((*loop)["rows"][0]["value"], "ВЗЯТ");
    EXPECT_EQ((*loop)["rows"][1]["value"], "507");
    const json& hooked = tree["devices"][1];
    EXPECT_EQ(hooked["type"], 4);
    const json* relay = ElementAt(hooked, "/0/1/3/1/1");
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ((*relay)["rows"][0]["value"], "ВЫКЛЮЧЕНО");
    EXPECT_EQ((*relay)["rows"][0]["color"], "#808080");
    // Nothing was left unanswered on the way through the consoles.
    for (const auto& device : tree["devices"]) {
        for (const auto& element : device["elements"]) {
            for (const auto& row : element["rows"]) {
                EXPECT_NE(row["value"], "Не поддерживается") << element["path"];
                EXPECT_NE(row["value"], "Нет контакта") << element["path"];
            }
        }
    }
}

TEST_F(CliFixture, ConsoleModeScanReadsTheConsolesAndTheirHookedDevices) {
    const fs::path scenario = BinFolder() / "sim" / "console.json";
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--protocol",
                                 "veltapro", "--seconds", "30", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckConsoleTree(json::parse(r.Out));
}

// Consoles busy on their own lines confirm some commands after the poll time-out; the
// replies that follow each come one packet late. The scan reads every row all the same.
TEST_F(CliFixture, ConsoleModeScanReadsConsolesThatConfirmLate) {
    json scenario;
    std::ifstream(BinFolder() / "sim" / "console.json") >> scenario;
    for (auto& console : scenario["consoles"]) {
        console["faults"] = {{"late", 0.05}, {"lateMs", 45}};
    }
    const fs::path late = home / "console-late.json";
    std::ofstream(late) << scenario.dump();
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(late.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--protocol",
                                 "veltapro", "--seconds", "30", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckConsoleTree(json::parse(r.Out));
}

TEST_F(CliFixture, ConsoleModeOverTheUdpConverterReadsTheSameTree) {
    const fs::path scenario = BinFolder() / "sim" / "console.json";
    const std::string where =
        StartSim({"--udp", "127.0.0.2:0", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(where.empty());
    // Both consoles sit at the start of the sweep; each silent address costs the
    // converter's wait, so the search is cut short.
    const TCliResult r = RunCli({"scan", "--udp", QString::fromStdString(where), "--port", "1",
                                 "--protocol", "veltapro", "--seconds", "12", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    CheckConsoleTree(json::parse(r.Out));
}

// The demo shows the shipped line whole, and the devices of its simulated hub after it:
// every device named from the language file and every row of every element read to a
// value.
TEST_F(CliFixture, DemoReadsEveryRowOfTheShippedLine) {
    const TCliResult r = RunCli({"demo", "--seconds", "1", "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<json> lines = JsonLines(r.Out);
    ASSERT_FALSE(lines.empty());
    const json& tree = lines.front();
    const auto under = [&tree](const std::string& prefix) {
        return std::count_if(
            tree["devices"].begin(), tree["devices"].end(),
            [&prefix](const json& d) { return d["path"].get<std::string>().starts_with(prefix); });
    };
    ASSERT_EQ(under("/0/"), 14) << r.Out;
    // The hub of data/sim/hub-demo.json: three lines, a console with two devices behind it.
    ASSERT_EQ(under("/1/"), 9) << r.Out;
    ASSERT_EQ(tree["devices"].size(), 23u) << r.Out;
    for (const auto& device : tree["devices"]) {
        SCOPED_TRACE(device["path"].get<std::string>());
        if (device["loader"].get<bool>()) {
            continue; // a device in its firmware loader has nothing to read
        }
        EXPECT_NE(device["name"], "Неизвестное устройство");
        EXPECT_FALSE(device["elements"].empty());
        for (const auto& element : device["elements"]) {
            EXPECT_FALSE(element["name"].get<std::string>().empty()) << element.dump();
            for (const auto& row : element["rows"]) {
                const std::string value = row["value"];
                EXPECT_TRUE(!value.empty() && value != "Не поддерживается" &&
                            value != "Неизвестно" && value != "Нет контакта")
                    << element["path"] << " " << row.dump();
            }
        }
    }
}

// Ctrl+C ends a run cleanly: following events without an end stops with exit 0, and a
// scan cut short still prints what it has and says so with 130.
TEST_F(CliFixture, InterruptEndsTheRunCleanly) {
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    auto interrupted = [&](const QStringList& args,
                           const std::function<bool(const QByteArray&)>& ready) {
        QProcess cli;
        cli.setProcessEnvironment(Environment());
        cli.start(QString::fromStdString((BinFolder() / "zonari-cli").string()), args);
        EXPECT_TRUE(cli.waitForStarted(10000));
        QByteArray out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready(out) && std::chrono::steady_clock::now() < until &&
               cli.state() == QProcess::Running) {
            cli.waitForReadyRead(200);
            out += cli.readAllStandardOutput();
        }
        EXPECT_TRUE(ready(out)) << out.toStdString();
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        EXPECT_TRUE(cli.waitForFinished(20000));
        out += cli.readAllStandardOutput();
        return std::make_pair(cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
                              out.toStdString());
    };
    const auto [eventsExit, eventsOut] =
        interrupted({"events", "--serial", QString::fromStdString(pty), "--json"},
                    [](const QByteArray& out) { return out.contains("\"kind\":\"found\""); });
    EXPECT_EQ(eventsExit, 0) << eventsOut;

    // The search of this line takes about 7 s; the signal comes well after the program
    // is up and well before the search ends.
    const auto started = std::chrono::steady_clock::now();
    const auto [scanExit, scanOut] = interrupted(
        {"scan", "--serial", QString::fromStdString(pty), "--json"}, [&](const QByteArray&) {
            return std::chrono::steady_clock::now() - started > std::chrono::seconds(4);
        });
    EXPECT_EQ(scanExit, 130);
    EXPECT_TRUE(json::parse(scanOut).contains("devices")) << scanOut;
}

TEST_F(CliFixture, RunsLeaveTheUsersPortValuesAsTheyWere) {
    // The user keeps COM 1 on a converter of their own, and a USB adapter path beside it.
    const std::string userValues = "[SOFTWARE\\KORDO\\VELTA\\RS\\PORT1]\r\n"
                                   "WORKTYPE=ObmenEthernet\r\n"
                                   "DEVICE=/dev/ttyUSB7\r\n"
                                   "[SOFTWARE\\KORDO\\VELTA\\RS\\PORT1\\ETHERNETIP]\r\n"
                                   "IPETHERNET1=10.9.8.7:4001\r\n";
    WriteWholeFile(home / "registry.ini", userValues);
    const fs::path scenario = WriteDemoLineScenario(home, {1});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    auto registryText = [&] { return ReadWholeFile(home / "registry.ini"); };

    // A run to its end uses the line it was given, not the user's converter.
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(DeviceAt(json::parse(r.Out), 1), nullptr) << r.Out;
    EXPECT_EQ(registryText(), userValues);

    // A run killed while it works leaves nothing behind either.
    QProcess cli;
    cli.setProcessEnvironment(Environment());
    cli.start(QString::fromStdString((BinFolder() / "zonari-cli").string()),
              {"events", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_TRUE(cli.waitForStarted(10000));
    QByteArray out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!out.contains("\"kind\":\"found\"") && std::chrono::steady_clock::now() < until &&
           cli.state() == QProcess::Running) {
        cli.waitForReadyRead(200);
        out += cli.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("\"kind\":\"found\"")) << out.toStdString();
    cli.kill();
    cli.waitForFinished(10000);
    EXPECT_EQ(registryText(), userValues);
    // The run's device path is written nowhere in the program home.
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        if (entry.is_regular_file() && entry.path().extension() != ".log") {
            const std::string text = ReadWholeFile(entry.path());
            EXPECT_EQ(text.find(pty), std::string::npos) << entry.path();
        }
    }
}

TEST_F(CliFixture, ErrorsGiveOneLineAndTheirExitCodes) {
    struct TCase {
        QStringList args;
        int exit;
    };
    const TCase usage[] = {
        {{}, 2},
        {{"scan"}, 2},
        {{"scan", "--serial", "/dev/null", "--protocol", "Velta"}, 2},
        {{"scan", "--udp", "nohostport"}, 2},
        {{"events", "--serial", "/dev/null", "--seconds", "x"}, 2},
        {{"listen", "--serial", "/dev/null"}, 2},
        {{"scan", "--serial", "/dev/null", "--protocol", "veltapro", "--baud", "12345"}, 2},
        {{"scan", "--serial", "/dev/null", "--baud", "19200"}, 2},
        {{"scan", "--xmlrpc", "127.0.0.1"}, 2},
        {{"scan", "--xmlrpc", "127.0.0.1:0"}, 2},
        {{"scan", "--xmlrpc", "127.0.0.1:4000", "--udp", "127.0.0.1:4001"}, 2},
        {{"scan", "--serial", "/dev/null", "--mac", "02:00:00:00:00:01"}, 2},
        {{"scan", "--xmlrpc", "127.0.0.1:4000", "--callback", "127.0.0.1"}, 2},
    };
    for (const TCase& c : usage) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        const TCliResult r = RunCli(c.args);
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_TRUE(r.Err.starts_with("zonari-cli: ")) << r.Err;
    }
    const TCliResult noPort = RunCli({"scan", "--serial", "/nonexistent/tty", "--port", "3"});
    EXPECT_EQ(noPort.Exit, 1);
    EXPECT_EQ(noPort.Err,
              "zonari-cli: cannot open COM3 (/nonexistent/tty): No such file or directory\n");
    // No core listens there: the line does not open.
    const TCliResult noCore = RunCli({"scan", "--xmlrpc", "127.0.0.1:1"});
    EXPECT_EQ(noCore.Exit, 1);
    EXPECT_EQ(noCore.Err, "zonari-cli: cannot open COM1 (core 127.0.0.1:1)\n");

    fs::remove(home / "zonari.bin");
    const TCliResult noData = RunCli({"scan", "--serial", "/dev/null"});
    EXPECT_EQ(noData.Exit, 1);
    EXPECT_EQ(noData.Err, "zonari-cli: Файл " + (home / "zonari.bin").string() +
                              " не найден. Продолжение работы невозможно\n");
}

} // namespace
