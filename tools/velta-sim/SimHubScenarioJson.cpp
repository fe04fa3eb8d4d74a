/*
 * Reads the "hub" section of a scenario document into a TSimHub, checking keys and ranges through
 * the SimJson helpers, which report failures under the dotted path built in each where. Ports are
 * read before lines, so a line's port can be checked against them. Lines start from the hub's
 * default timing and options, and devices are read recursively with one set of ids for the whole
 * hub. ParseSimHub validates the whole document as a plain scenario first and uses SimHubFromLine
 * when there is no hub section.
 */
#include "SimHubScenarioJson.h"

#include "SimJsonRead.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;
using namespace SimJson;

namespace {

// Members left out keep the values of `t`.
TSimHubTiming Timing(const json& v, const std::string& where, TSimHubTiming t = {}) {
    // Only these five keys are accepted. Each value given must be 0..1000000 and replaces the one
    // in t; keys left out keep t's values.
    CheckKeys(
        v, where,
        {"ack_pause", "broadcast_pause", "request_command", "request_event", "session_pause"});
    auto read = [&](const char* key, int& field) {
        if (v.contains(key))
            field = static_cast<int>(Int(v[key], where + "." + key, 0, 1000000));
    };
    read("ack_pause", t.FAckPause);
    read("broadcast_pause", t.FBroadcastPause);
    read("request_command", t.FRequestCommand);
    read("request_event", t.FRequestEvent);
    read("session_pause", t.FSessionPause);
    return t;
}

// Works like Timing: on a line, {"enableCrypto": true} keeps the hub's default for the other three
// options.
TSimHubLineOptions Options(const json& v, const std::string& where, TSimHubLineOptions o = {}) {
    CheckKeys(v, where, {"enableLogging", "enableCrypto", "enableRelay", "noAnswerCountAllow"});
    if (v.contains("enableLogging"))
        o.FEnableLogging = Bool(v["enableLogging"], where + ".enableLogging");
    if (v.contains("enableCrypto"))
        o.FEnableCrypto = Bool(v["enableCrypto"], where + ".enableCrypto");
    if (v.contains("enableRelay"))
        o.FEnableRelay = Bool(v["enableRelay"], where + ".enableRelay");
    if (v.contains("noAnswerCountAllow"))
        o.FNoAnswerCountAllow =
            static_cast<int>(Int(v["noAnswerCountAllow"], where + ".noAnswerCountAllow", 0, 255));
    return o;
}

// A device entry: the keys of a line device plus the hub's own ("deviceId", "active") and,
// for a console, the devices hooked to it.
void Devices(const json& list, const std::string& where, int line, int master, TSimHub& hub,
             std::set<std::uint32_t>& ids) {
    // List checks the value under where. Each entry is copied because the hub's own keys are
    // erased from it before ParseSimDevice reads it.
    for (std::size_t i = 0; i < List(list, where).size(); ++i) {
        const std::string w = where + "[" + std::to_string(i) + "]";
        json device = list[i];
        if (!device.is_object())
            Fail(w, "must be an object");
        TSimHubDevice hd;
        hd.FLine = line;
        hd.FMaster = master;
        if (!device.contains("deviceId"))
            Fail(w, "needs \"deviceId\"");
        // Device ids run from 1 to 0xFFFFFFFF, so 0 is refused.
        hd.FDeviceId =
            static_cast<std::uint32_t>(Int(device["deviceId"], w + ".deviceId", 1, 0xFFFFFFFFLL));
        // ids is one set for the whole hub, so an id repeated on another line or behind a console
        // is refused too.
        if (!ids.insert(hd.FDeviceId).second)
            Fail(w + ".deviceId", "device id " + std::to_string(hd.FDeviceId) + " given twice");
        if (device.contains("active"))
            hd.FActive = Bool(device["active"], w + ".active");
        if (device.contains("storeInDB"))
            hd.FStoreInDB = Bool(device["storeInDB"], w + ".storeInDB");
        json hooked;
        // Nesting stops at one level: hooked devices are read with master >= 0, and any "devices"
        // inside them is refused.
        if (device.contains("devices")) {
            if (master >= 0)
                Fail(w + ".devices", "a hooked device cannot carry devices of its own");
            hooked = device["devices"];
        }
        // With the hub's keys removed, ParseSimDevice reads the entry as a plain line device.
        device.erase("deviceId");
        device.erase("active");
        device.erase("storeInDB");
        device.erase("devices");
        hd.FDevice = ParseSimDevice(device, w);
        hub.FDevices.push_back(hd);
        // Hooked devices are read after their console is stored, with the console's parsed address
        // as master, so they follow it in FDevices.
        if (!hooked.is_null())
            Devices(hooked, w + ".devices", line, hd.FDevice.FAddress, hub, ids);
    }
}

// Name and seed come from the plain scenario, and the other fields start from TSimHub's defaults.
// Each key below is read only when present, so any key left out keeps its default.
TSimHub Hub(const json& v, const TSimScenario& scenario) {
    const std::string where = "hub";
    CheckKeys(v, where,
              {"comment", "hardwareType", "hardwareVersion", "serialNumber", "softwareVersion",
               "buildDate", "recovery", "login", "password", "plainToken", "storedFirst",
               "defaultTiming", "defaultOptions", "ports", "lines", "schedule", "faults"});
    TSimHub hub;
    hub.FName = scenario.FName;
    hub.FSeed = scenario.FSeed;
    auto text = [&](const char* key, std::string& field) {
        if (v.contains(key))
            field = Text(v[key], where + "." + key);
    };
    text("hardwareType", hub.FInfo.FHardwareType);
    text("hardwareVersion", hub.FInfo.FHardwareVersion);
    text("serialNumber", hub.FInfo.FSerialNumber);
    text("softwareVersion", hub.FInfo.FSoftwareVersion);
    text("login", hub.FLogin);
    text("password", hub.FPassword);
    // buildDate may go up to 0xFFFFFFFFFF, beyond 32-bit seconds.
    if (v.contains("buildDate"))
        hub.FInfo.FBuildDate = Int(v["buildDate"], "hub.buildDate", 0, 0xFFFFFFFFFFLL);
    if (v.contains("recovery"))
        hub.FInfo.FRecovery = Bool(v["recovery"], "hub.recovery");
    if (v.contains("plainToken"))
        hub.FPlainToken = Bool(v["plainToken"], "hub.plainToken");
    if (v.contains("storedFirst"))
        hub.FStoredFirst = Bool(v["storedFirst"], "hub.storedFirst");
    if (v.contains("defaultTiming"))
        hub.FDefaultTiming = Timing(v["defaultTiming"], "hub.defaultTiming");
    if (v.contains("defaultOptions"))
        hub.FDefaultOptions = Options(v["defaultOptions"], "hub.defaultOptions");

    // Port ids must be unique; they are collected here because every line's port is checked
    // against this set.
    std::set<int> portIds;
    if (v.contains("ports")) {
        const json& list = List(v["ports"], "hub.ports");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string w = "hub.ports[" + std::to_string(i) + "]";
            CheckKeys(list[i], w, {"id", "type", "active"});
            TSimHubPort p;
            if (!list[i].contains("id"))
                Fail(w, "needs \"id\"");
            p.FId = static_cast<int>(Int(list[i]["id"], w + ".id", 0, 0x7FFFFFFF));
            if (!portIds.insert(p.FId).second)
                Fail(w + ".id", "port " + std::to_string(p.FId) + " given twice");
            if (list[i].contains("type"))
                p.FType = Text(list[i]["type"], w + ".type");
            if (list[i].contains("active"))
                p.FActive = Bool(list[i]["active"], w + ".active");
            hub.FPorts.push_back(p);
        }
    }

    std::set<int> lineIds;
    std::set<std::uint32_t> deviceIds;
    if (v.contains("lines")) {
        const json& list = List(v["lines"], "hub.lines");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string w = "hub.lines[" + std::to_string(i) + "]";
            const json& l = list[i];
            CheckKeys(l, w,
                      {"id", "port", "protocol", "active", "baudRate", "timing", "options",
                       "devices", "comment"});
            TSimHubLine line;
            // Hub defaults are already read at this point. A line's "timing" overrides only the
            // keys it names: {"ack_pause": 8} keeps the default broadcast_pause.
            line.FTiming = hub.FDefaultTiming;
            line.FOptions = hub.FDefaultOptions;
            if (!l.contains("id"))
                Fail(w, "needs \"id\"");
            line.FId = static_cast<int>(Int(l["id"], w + ".id", 0, 0x7FFFFFFF));
            if (!lineIds.insert(line.FId).second)
                Fail(w + ".id", "line " + std::to_string(line.FId) + " given twice");
            if (l.contains("port")) {
                // -1 means the line runs on no port and skips the check; any other value must name
                // a port in hub.ports.
                line.FPort = static_cast<int>(Int(l["port"], w + ".port", -1, 0x7FFFFFFF));
                if (line.FPort >= 0 && !portIds.count(line.FPort))
                    Fail(w + ".port", "no port " + std::to_string(line.FPort) + " in hub.ports");
            }
            if (l.contains("protocol"))
                line.FProtocol = Text(l["protocol"], w + ".protocol");
            if (l.contains("active"))
                line.FActive = Bool(l["active"], w + ".active");
            if (l.contains("baudRate"))
                line.FBaudRate = static_cast<int>(Int(l["baudRate"], w + ".baudRate", 0, 4000000));
            if (l.contains("timing"))
                line.FTiming = Timing(l["timing"], w + ".timing", hub.FDefaultTiming);
            if (l.contains("options"))
                line.FOptions = Options(l["options"], w + ".options", hub.FDefaultOptions);
            hub.FLines.push_back(line);
            if (l.contains("devices")) {
                // Only the devices added for this line are checked. Each (master, address) pair
                // must be unique, so two consoles may each hook a device at address 1. A plain
                // device and a console at the same address both have master -1 and clash.
                std::size_t first = hub.FDevices.size();
                Devices(l["devices"], w + ".devices", line.FId, -1, hub, deviceIds);
                std::set<std::pair<int, int>> places; // (master, address) on this line
                for (std::size_t k = first; k < hub.FDevices.size(); ++k) {
                    const auto& d = hub.FDevices[k];
                    if (!places.insert({d.FMaster, d.FDevice.FAddress}).second)
                        Fail(w + ".devices", "address " + std::to_string(d.FDevice.FAddress) +
                                                 " given twice at the same place");
                }
            }
        }
    }

    if (v.contains("schedule")) {
        const json& list = List(v["schedule"], "hub.schedule");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string w = "hub.schedule[" + std::to_string(i) + "]";
            CheckKeys(list[i], w, {"at", "every", "count", "command"});
            // Each entry needs a command. at and every are seconds in 0..1e9, and count 0 means
            // without end.
            TSimHubScheduled s;
            if (!list[i].contains("command"))
                Fail(w, "needs \"command\"");
            s.FCommand = Text(list[i]["command"], w + ".command");
            if (list[i].contains("at"))
                s.FAtSec = Number(list[i]["at"], w + ".at", 0, 1e9);
            if (list[i].contains("every"))
                s.FEverySec = Number(list[i]["every"], w + ".every", 0, 1e9);
            if (list[i].contains("count"))
                s.FCount = static_cast<int>(Int(list[i]["count"], w + ".count", 0, 0x7FFFFFFF));
            hub.FSchedule.push_back(s);
        }
    }

    if (v.contains("faults")) {
        const json& f = v["faults"];
        const std::string w = "hub.faults";
        CheckKeys(f, w,
                  {"refuseLogin", "ignorePings", "dropAfter", "splitFrames", "mergeMessages",
                   "rawErrors", "deepLogin"});
        if (f.contains("refuseLogin"))
            hub.FFaults.FRefuseLogin = Bool(f["refuseLogin"], w + ".refuseLogin");
        if (f.contains("ignorePings"))
            hub.FFaults.FIgnorePings = Bool(f["ignorePings"], w + ".ignorePings");
        if (f.contains("dropAfter"))
            hub.FFaults.FDropAfter =
                static_cast<int>(Int(f["dropAfter"], w + ".dropAfter", 0, 0x7FFFFFFF));
        if (f.contains("deepLogin"))
            hub.FFaults.FDeepLogin =
                static_cast<int>(Int(f["deepLogin"], w + ".deepLogin", 0, 10000000));
        if (f.contains("splitFrames"))
            hub.FFaults.FSplitFrames = Bool(f["splitFrames"], w + ".splitFrames");
        if (f.contains("mergeMessages"))
            hub.FFaults.FMergeMessages = Bool(f["mergeMessages"], w + ".mergeMessages");
        // JSON object keys are text, so each key must be a whole decimal number: "12" names device
        // 12, while "12a" leaves unused characters and is refused. Error codes must be at least 1.
        if (f.contains("rawErrors")) {
            const json& errors = f["rawErrors"];
            if (!errors.is_object())
                Fail(w + ".rawErrors", "must be an object of device id: error code");
            for (const auto& item : errors.items()) {
                std::uint32_t id = 0;
                try {
                    std::size_t used = 0;
                    unsigned long v = std::stoul(item.key(), &used);
                    if (used != item.key().size())
                        throw std::invalid_argument(item.key());
                    id = static_cast<std::uint32_t>(v);
                } catch (const std::exception&) {
                    Fail(w + ".rawErrors", "key \"" + item.key() + "\" must be a device id");
                }
                hub.FFaults.FRawErrors[id] = static_cast<int>(
                    Int(item.value(), w + ".rawErrors." + item.key(), 1, 0x7FFFFFFF));
            }
        }
    }
    return hub;
}

} // namespace

TSimHub ParseSimHub(const std::string& jsonText) {
    // The whole document is checked as a scenario first, so a mistyped key anywhere fails.
    TSimScenario scenario = ParseSimScenario(jsonText);
    // The text is parsed again to reach the hub section. Without one, the scenario becomes a
    // one-line hub whose device ids equal the addresses.
    json doc = json::parse(jsonText);
    if (!doc.contains("hub"))
        return SimHubFromLine(scenario);
    return Hub(doc["hub"], scenario);
}

TSimHub LoadSimHubFile(const std::string& path) {
    // The file is read by LoadScenarioFile, which is given ParseSimHub as the parser of its text.
    return LoadScenarioFile(path, [](const std::string& text) { return ParseSimHub(text); });
}

// The built-in line scenario on a single line.
TSimHub DefaultSimHub() {
    return SimHubFromLine(DefaultSimScenario());
}
