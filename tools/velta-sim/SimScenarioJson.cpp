/*
 * Turns a scenario's JSON text into a TSimScenario and refuses anything it cannot place.
 * ParseSimScenario parses the text, checks the top-level keys, then hands each section to a reader
 * here (Device, Console, Element, Event, Tagged, Param57, Windows, Faults). Each reader first
 * limits the object to its allowed keys with CheckKeys, then ranges every value through Int,
 * Number, Bool or Text. Each reader also passes down a path string such as
 * "consoles[0].devices[2].elements[1].cmd87.5", so Fail names the exact spot. A key that is left
 * out keeps the default of its struct field, so readers only assign what the document contains.
 */
#include "SimScenarioJson.h"

#include "SimJsonRead.h"

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>

using nlohmann::json;
using namespace SimJson;

namespace {

// Each entry is ranged 0..255 on its own, so an error names its index, e.g. "events[3].data[2]".
// An empty array gives an empty vector; whether that is allowed is up to the caller (Element
// rejects empty states).
std::vector<std::uint8_t> Bytes(const json& value, const std::string& where) {
    if (!value.is_array())
        Fail(where, "must be an array of bytes");
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(
            Int(value[i], where + "[" + std::to_string(i) + "]", 0, 255)));
    return out;
}

// Parameter types are object keys, written as decimal numbers.
int ParamType(const std::string& key, const std::string& where) {
    // The key must be all digits of one number: for "12x", stoi stops with used 2 against size 3
    // and is refused. Non-numeric keys and values past int range throw from stoi; those are
    // swallowed so that every bad key reaches the same Fail message below. Only 0..255 passes.
    try {
        std::size_t used = 0;
        int v = std::stoi(key, &used);
        if (used == key.size() && v >= 0 && v <= 255)
            return v;
    } catch (const std::exception&) {
    }
    Fail(where, "key \"" + key + "\" must be a parameter type 0..255");
}

// Each window object may hold only "from" and "for"; a missing one counts as 0. So {"from": 5}
// gives a window of zero length starting at second 5. Both are ranged 0..1e9 seconds.
std::vector<TSimWindow> Windows(const json& value, const std::string& where) {
    if (!value.is_array())
        Fail(where, "must be an array of {\"from\", \"for\"}");
    std::vector<TSimWindow> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        CheckKeys(value[i], at, {"from", "for"});
        TSimWindow w;
        w.FFromSec = Number(value[i].value("from", json(0)), at + ".from", 0, 1e9);
        w.FForSec = Number(value[i].value("for", json(0)), at + ".for", 0, 1e9);
        out.push_back(w);
    }
    return out;
}

// Serves both the scenario's shares and a device's override. Shares not named stay 0, so a device
// with "faults": {} still gets an override, one with every share at zero.
TSimFaultShares Faults(const json& value, const std::string& where) {
    CheckKeys(value, where, {"drop", "corruptCrc", "wrongAddress", "unexpectedCode", "errorReply"});
    TSimFaultShares f;
    if (value.contains("drop"))
        f.FDrop = Number(value["drop"], where + ".drop", 0, 1);
    if (value.contains("corruptCrc"))
        f.FCorruptCrc = Number(value["corruptCrc"], where + ".corruptCrc", 0, 1);
    if (value.contains("wrongAddress"))
        f.FWrongAddress = Number(value["wrongAddress"], where + ".wrongAddress", 0, 1);
    if (value.contains("unexpectedCode"))
        f.FUnexpectedCode = Number(value["unexpectedCode"], where + ".unexpectedCode", 0, 1);
    if (value.contains("errorReply"))
        f.FErrorReply = Number(value["errorReply"], where + ".errorReply", 0, 1);
    return f;
}

// The JSON kind picks the answer kind. An integer gives PK_NUMBER at the smallest width, a string
// gives text, an array gives state codes. An object with "raw" gives the bytes after the type
// byte, and any other object gives a number with an explicit width. A float such as 3.5 matches
// none of these and fails. Numbers are ranged to 32 bits even though FNumber is 64-bit.
TSimParam57 Param57(const json& value, const std::string& where) {
    TSimParam57 p;
    if (value.is_number_integer()) {
        p.FNumber = static_cast<std::uint64_t>(Int(value, where, 0, 0xFFFFFFFFLL));
    } else if (value.is_string()) {
        p.FKind = TSimParam57::PK_TEXT;
        p.FText = value.get<std::string>();
    } else if (value.is_array()) {
        p.FKind = TSimParam57::PK_CODES;
        p.FBytes = Bytes(value, where);
    } else if (value.is_object() && value.contains("raw")) {
        CheckKeys(value, where, {"raw"});
        p.FKind = TSimParam57::PK_RAW;
        p.FBytes = Bytes(value["raw"], where + ".raw");
    } else if (value.is_object()) {
        CheckKeys(value, where, {"value", "length"});
        p.FNumber = static_cast<std::uint64_t>(
            Int(value.value("value", json(0)), where + ".value", 0, 0xFFFFFFFFLL));
        // Width 0 keeps the smallest-width rule; 1..4 fixes the byte count of the little-endian
        // number.
        p.FLength = static_cast<int>(Int(value.value("length", json(0)), where + ".length", 0, 4));
    } else {
        Fail(where, "must be a number, a string, an array of codes or an object");
    }
    return p;
}

// The shorthand forms pick a tag by JSON kind: integer, string or byte array. A JSON float goes to
// fixed point, so 5 and 5.0 encode differently. A bare integer is not range checked here and keeps
// width 0. Anything else must be an object, either {"raw": [...]} sent as it stands, or {"tag": n,
// ...} read per tag.
TSimTaggedValue Tagged(const json& value, const std::string& where) {
    if (value.is_number_integer())
        return TSimTaggedValue::Integer(value.get<std::int64_t>());
    if (value.is_number_float())
        return TSimTaggedValue::Fixed(Number(value, where, -128, 255));
    if (value.is_string())
        return TSimTaggedValue::Text(value.get<std::string>());
    if (value.is_array())
        return TSimTaggedValue::Bytes(Bytes(value, where));
    if (!value.is_object())
        Fail(where, "must be a number, a string, an array of bytes or an object");
    if (value.contains("raw")) {
        CheckKeys(value, where, {"raw"});
        return TSimTaggedValue::Raw(Bytes(value["raw"], where + ".raw"));
    }
    CheckKeys(value, where, {"tag", "value", "length", "values"});
    if (!value.contains("tag"))
        Fail(where, "needs \"tag\" (or \"raw\")");
    auto tag = static_cast<std::uint8_t>(Int(value["tag"], where + ".tag", 0, 255));
    // Starting from a bare marker means any tag without a case below (0, 10..252, 253..255) is
    // sent with no value; its "value" or "values" key is allowed by CheckKeys but ignored.
    TSimTaggedValue v = TSimTaggedValue::Marker(tag);
    // A null stands in for a missing "value", so a tag that needs one gets its error reported
    // against where + ".value" rather than a lookup on an absent key.
    const json none;
    const json& inner = value.contains("value") ? value["value"] : none;
    switch (tag) {
    case 1:
    case 2:
    case 4:
        v.FInt = Int(inner, where + ".value", INT64_MIN, INT64_MAX);
        // Width 0..8 bytes; 0 keeps the smallest width that holds FInt.
        v.FLength = static_cast<int>(Int(value.value("length", json(0)), where + ".length", 0, 8));
        break;
    case 3:
    case 6:
    case 7:
        v.FFixed = Number(inner, where + ".value", -128, 255);
        break;
    case 5:
        v.FText = Text(inner, where + ".value");
        break;
    // Tag 8 reads the plural "values" key, and each entry is ranged 0..255, unlike the single
    // fixed-point tags, which allow -128..255.
    case 8:
        if (!value.contains("values") || !value["values"].is_array())
            Fail(where, "tag 8 needs \"values\": an array of numbers");
        for (const auto& x : value["values"])
            v.FFixedList.push_back(Number(x, where + ".values", 0, 255));
        break;
    case 9:
        v.FBytes = Bytes(inner, where + ".value");
        break;
    default:
        break;
    }
    return v;
}

// "id" is required and is unique per device (Device checks that). Every other key overrides one
// field of a default TSimElement.
TSimElement Element(const json& value, const std::string& where) {
    CheckKeys(value, where,
              {"id", "states", "counter", "adc", "resistance", "text", "relayStates", "readerFlags",
               "readerStates", "loopType", "loopTypeVersion", "noContact", "cmd57", "cmd87"});
    TSimElement e;
    if (!value.contains("id"))
        Fail(where, "needs \"id\"");
    e.FId = static_cast<int>(Int(value["id"], where + ".id", 0, 255));
    if (value.contains("states")) {
        // Given states replace the default single code 0x10, so an empty array would leave the
        // element without any state and is refused.
        e.FStates = Bytes(value["states"], where + ".states");
        if (e.FStates.empty())
            Fail(where + ".states", "needs at least one state code");
    }
    if (value.contains("counter"))
        e.FCounter = static_cast<std::uint8_t>(Int(value["counter"], where + ".counter", 0, 255));
    if (value.contains("adc"))
        e.FAdc = static_cast<std::uint32_t>(Int(value["adc"], where + ".adc", 0, 0xFFFFFFFFLL));
    if (value.contains("resistance"))
        e.FResistance = static_cast<std::uint32_t>(
            Int(value["resistance"], where + ".resistance", 0, 0xFFFFFFFFLL));
    if (value.contains("text"))
        e.FText = Text(value["text"], where + ".text");
    if (value.contains("relayStates"))
        e.FRelayStates = Bytes(value["relayStates"], where + ".relayStates");
    if (value.contains("readerFlags"))
        e.FReaderFlags =
            static_cast<std::uint8_t>(Int(value["readerFlags"], where + ".readerFlags", 0, 255));
    if (value.contains("readerStates"))
        e.FReaderStates = Bytes(value["readerStates"], where + ".readerStates");
    if (value.contains("loopType"))
        e.FLoopType = static_cast<int>(Int(value["loopType"], where + ".loopType", 0, 0xFFFF));
    if (value.contains("loopTypeVersion"))
        e.FLoopTypeVersion =
            static_cast<int>(Int(value["loopTypeVersion"], where + ".loopTypeVersion", 0, 0xFFFF));
    if (value.contains("noContact"))
        e.FNoContact = Bool(value["noContact"], where + ".noContact");
    // cmd57 and cmd87 share the key parsing and differ only in the value reader. Keys "7" and "07"
    // both map to type 7, and the later one overwrites the earlier in the map; with nlohmann's
    // default sorted keys, "7" comes after "07" and wins.
    for (const char* name : {"cmd57", "cmd87"}) {
        if (!value.contains(name))
            continue;
        const json& table = value[name];
        std::string at = where + "." + name;
        if (!table.is_object())
            Fail(at, "must be an object keyed by parameter type");
        for (const auto& item : table.items()) {
            int type = ParamType(item.key(), at);
            std::string itemAt = at + "." + item.key();
            if (std::string(name) == "cmd57")
                e.F57[type] = Param57(item.value(), itemAt);
            else
                e.F87[type] = Tagged(item.value(), itemAt);
        }
    }
    return e;
}

// "code" is required and the answer code must be 4, 12 or 14. A schedule with only "code" fires
// once at second 0 with zone 0 and no stamp.
TSimScheduledEvent Event(const json& value, const std::string& where) {
    CheckKeys(value, where,
              {"at", "every", "count", "answer", "code", "zone", "data", "stamped", "stamp",
               "stampOffset"});
    TSimScheduledEvent s;
    if (!value.contains("code"))
        Fail(where, "needs \"code\"");
    s.FEvent.FCode = static_cast<std::uint8_t>(Int(value["code"], where + ".code", 0, 255));
    if (value.contains("answer")) {
        auto a = Int(value["answer"], where + ".answer", 0, 255);
        if (a != 4 && a != 12 && a != 14)
            Fail(where + ".answer", "must be 4, 12 or 14");
        s.FEvent.FAnswerCode = static_cast<std::uint8_t>(a);
    }
    if (value.contains("zone"))
        s.FEvent.FZone = static_cast<std::uint8_t>(Int(value["zone"], where + ".zone", 0, 255));
    if (value.contains("data"))
        s.FEvent.FData = Bytes(value["data"], where + ".data");
    // "stamped" is read before "stamp" and "stampOffset" so that either of those forces the stamp
    // on. {"stamped": false, "stampOffset": 5} therefore ends stamped, with the device clock plus
    // 5 seconds.
    if (value.contains("stamped"))
        s.FEvent.FStamped = Bool(value["stamped"], where + ".stamped");
    if (value.contains("stamp")) {
        auto stamp = Bytes(value["stamp"], where + ".stamp");
        // The count is checked but the bytes are not, which leaves a deliberately invalid time
        // possible.
        if (stamp.size() != 6)
            Fail(where + ".stamp", "needs six bytes: hour, minute, second, day, month, year-2000");
        s.FEvent.FStamp = stamp;
        s.FEvent.FStamped = true;
    }
    if (value.contains("stampOffset")) {
        s.FEvent.FStampOffsetSec = Number(value["stampOffset"], where + ".stampOffset", -1e9, 1e9);
        s.FEvent.FStamped = true;
    }
    if (value.contains("at"))
        s.FAtSec = Number(value["at"], where + ".at", 0, 1e9);
    if (value.contains("every"))
        s.FEverySec = Number(value["every"], where + ".every", 0, 1e9);
    if (value.contains("count"))
        s.FCount = static_cast<int>(Int(value["count"], where + ".count", 0, 1000000000));
    return s;
}

// Address, type and version are required; the address is limited to 1..127. "comment" is accepted
// so scenarios can annotate devices, and nothing reads it.
TSimDevice Device(const json& value, const std::string& where) {
    CheckKeys(value, where,
              {"address", "type", "version", "versionBytes", "subVersion", "monitorVersion",
               "configVersion", "configMinVersion", "loader", "clockSet", "elements", "events",
               "absent", "faults", "lateAnswers", "lateMs", "lateCommand", "comment"});
    TSimDevice d;
    if (!value.contains("address") || !value.contains("type") || !value.contains("version"))
        Fail(where, "needs \"address\", \"type\" and \"version\"");
    d.FAddress = static_cast<int>(Int(value["address"], where + ".address", 1, 127));
    d.FType = static_cast<int>(Int(value["type"], where + ".type", 0, 255));
    // versionBytes is read before version because it sets version's upper bound: with versionBytes
    // 1, version 300 fails (limit 255); with the default 2, it may go up to 0xFFFF.
    if (value.contains("versionBytes"))
        d.FVersionBytes =
            static_cast<int>(Int(value["versionBytes"], where + ".versionBytes", 1, 2));
    d.FVersion = static_cast<int>(
        Int(value["version"], where + ".version", 0, d.FVersionBytes == 1 ? 255 : 0xFFFF));
    if (value.contains("subVersion"))
        d.FSubVersion = static_cast<int>(Int(value["subVersion"], where + ".subVersion", 0, 255));
    if (value.contains("monitorVersion"))
        d.FMonitorVersion =
            static_cast<int>(Int(value["monitorVersion"], where + ".monitorVersion", 0, 255));
    if (value.contains("configVersion"))
        d.FConfigVersion =
            static_cast<int>(Int(value["configVersion"], where + ".configVersion", 0, 0xFFFF));
    if (value.contains("configMinVersion"))
        d.FConfigMinVersion = static_cast<int>(
            Int(value["configMinVersion"], where + ".configMinVersion", 0, 0xFFFF));
    if (value.contains("loader"))
        d.FInLoader = Bool(value["loader"], where + ".loader");
    if (value.contains("clockSet"))
        d.FClockSet = Bool(value["clockSet"], where + ".clockSet");
    if (value.contains("elements")) {
        const json& list = value["elements"];
        if (!list.is_array())
            Fail(where + ".elements", "must be an array");
        // Ids repeat only within a device; element 1 on two devices is fine, two element 1 entries
        // on one device fail.
        std::set<int> ids;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto e = Element(list[i], where + ".elements[" + std::to_string(i) + "]");
            if (!ids.insert(e.FId).second)
                Fail(where + ".elements", "element " + std::to_string(e.FId) + " given twice");
            d.FElements.push_back(std::move(e));
        }
    }
    if (value.contains("events")) {
        const json& list = value["events"];
        if (!list.is_array())
            Fail(where + ".events", "must be an array");
        for (std::size_t i = 0; i < list.size(); ++i)
            d.FEvents.push_back(Event(list[i], where + ".events[" + std::to_string(i) + "]"));
    }
    if (value.contains("absent"))
        d.FAbsent = Windows(value["absent"], where + ".absent");
    if (value.contains("faults"))
        d.FFaults = Faults(value["faults"], where + ".faults");
    if (value.contains("lateAnswers"))
        d.FLateAnswers =
            static_cast<int>(Int(value["lateAnswers"], where + ".lateAnswers", 0, 1000000));
    if (value.contains("lateMs"))
        d.FLateMs = Number(value["lateMs"], where + ".lateMs", 0, 10000);
    if (value.contains("lateCommand"))
        d.FLateCommand =
            static_cast<int>(Int(value["lateCommand"], where + ".lateCommand", 0, 255));
    return d;
}

// Every console key is optional, so {} yields address 1, type 50, version 210 with no devices. The
// console fault shares have their own key set, separate from the line's Faults reader.
TSimConsole Console(const json& value, const std::string& where) {
    CheckKeys(value, where,
              {"address", "type", "version", "own", "devices", "silent", "faults", "comment"});
    TSimConsole c;
    if (value.contains("address"))
        c.FAddress = static_cast<int>(Int(value["address"], where + ".address", 1, 127));
    // Type and version are read before "own" because the own device copies them.
    if (value.contains("type"))
        c.FType = static_cast<int>(Int(value["type"], where + ".type", 0, 255));
    if (value.contains("version"))
        c.FVersion = static_cast<int>(Int(value["version"], where + ".version", 0, 65535));
    if (value.contains("silent"))
        c.FSilent = Windows(value["silent"], where + ".silent");
    if (value.contains("faults")) {
        const json& f = value["faults"];
        const std::string w = where + ".faults";
        CheckKeys(f, w, {"drop", "corrupt", "framing", "repeat", "late", "lateMs"});
        if (f.contains("drop"))
            c.FFaults.FDrop = Number(f["drop"], w + ".drop", 0, 1);
        if (f.contains("corrupt"))
            c.FFaults.FCorrupt = Number(f["corrupt"], w + ".corrupt", 0, 1);
        if (f.contains("framing"))
            c.FFaults.FFraming = Number(f["framing"], w + ".framing", 0, 1);
        if (f.contains("repeat"))
            c.FFaults.FRepeat = Number(f["repeat"], w + ".repeat", 0, 1);
        if (f.contains("late"))
            c.FFaults.FLate = Number(f["late"], w + ".late", 0, 1);
        if (f.contains("lateMs"))
            c.FFaults.FLateMs = Number(f["lateMs"], w + ".lateMs", 0, 10000);
    }
    if (value.contains("own")) {
        // Taken by value so the keys injected below change only this copy, not the parsed
        // document.
        json own = value["own"];
        const std::string w = where + ".own";
        if (!own.is_object())
            Fail(w, "must be an object");
        // Identity, events and absences belong to the console itself, so giving them here is an
        // error rather than a silent override.
        for (const char* key : {"address", "type", "version", "events", "absent"})
            if (own.contains(key))
                Fail(w + "." + key, "is the console's own; leave it out");
        // Address 1 is set only to satisfy Device's required-key check and its 1..127 range; type
        // and version come from the console read above.
        own["address"] = 1;
        own["type"] = c.FType;
        own["version"] = c.FVersion;
        c.FOwn = Device(own, w);
    }
    if (value.contains("devices")) {
        const json& list = value["devices"];
        if (!list.is_array())
            Fail(where + ".devices", "must be an array");
        // Device addresses are checked only within this console, so two consoles may each hold a
        // device at address 5.
        std::set<int> addresses;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto d = Device(list[i], where + ".devices[" + std::to_string(i) + "]");
            if (!addresses.insert(d.FAddress).second)
                Fail(where + ".devices", "address " + std::to_string(d.FAddress) + " given twice");
            c.FDevices.push_back(std::move(d));
        }
    }
    return c;
}

} // namespace

// Exposes the device reader on its own, with the same key checks, ranges and error paths, for
// sections read elsewhere.
TSimDevice ParseSimDevice(const nlohmann::json& value, const std::string& where) {
    return Device(value, where);
}

TSimScenario ParseSimScenario(const std::string& jsonText) {
    json doc;
    // Only syntax errors are caught here and rewrapped with their parser message; errors after
    // parsing come from Fail with a path.
    try {
        doc = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw ESimScenarioError(std::string("scenario is not valid JSON: ") + e.what());
    }
    // "comment" and "hub" pass the key check here but are not read by this function.
    CheckKeys(doc, "scenario",
              {"name", "comment", "line", "udp", "seed", "faults", "silent", "devices", "consoles",
               "hub"});
    TSimScenario s;
    if (doc.contains("name"))
        s.FName = Text(doc["name"], "name");
    if (doc.contains("line")) {
        const json& line = doc["line"];
        CheckKeys(line, "line",
                  {"baud", "turnaroundMs", "wireTime", "strictBaud", "echo", "clockAtFirstFrame"});
        if (line.contains("baud"))
            s.FLine.FBaud = static_cast<int>(Int(line["baud"], "line.baud", 300, 4000000));
        if (line.contains("turnaroundMs"))
            s.FLine.FTurnaroundMs = Number(line["turnaroundMs"], "line.turnaroundMs", 0, 10000);
        if (line.contains("wireTime"))
            s.FLine.FWireTime = Bool(line["wireTime"], "line.wireTime");
        if (line.contains("strictBaud"))
            s.FLine.FStrictBaud = Bool(line["strictBaud"], "line.strictBaud");
        if (line.contains("echo"))
            s.FLine.FEcho = Bool(line["echo"], "line.echo");
        if (line.contains("clockAtFirstFrame"))
            s.FLine.FClockAtFirstFrame = Bool(line["clockAtFirstFrame"], "line.clockAtFirstFrame");
    }
    if (doc.contains("udp")) {
        const json& udp = doc["udp"];
        CheckKeys(udp, "udp", {"host", "port", "ack"});
        if (udp.contains("host"))
            s.FUdp.FHost = Text(udp["host"], "udp.host");
        if (udp.contains("port"))
            s.FUdp.FPort = static_cast<int>(Int(udp["port"], "udp.port", 0, 65535));
        if (udp.contains("ack"))
            s.FUdp.FAck = Bool(udp["ack"], "udp.ack");
    }
    if (doc.contains("seed"))
        s.FSeed = static_cast<std::uint32_t>(Int(doc["seed"], "seed", 0, 0xFFFFFFFFLL));
    if (doc.contains("faults"))
        s.FFaults = Faults(doc["faults"], "faults");
    if (doc.contains("silent"))
        s.FSilent = Windows(doc["silent"], "silent");
    if (doc.contains("devices")) {
        const json& list = doc["devices"];
        if (!list.is_array())
            Fail("devices", "must be an array");
        // Top-level device addresses and console addresses use separate sets, so a device and a
        // console may share an address; duplicates within either list fail.
        std::set<int> addresses;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto d = Device(list[i], "devices[" + std::to_string(i) + "]");
            if (!addresses.insert(d.FAddress).second)
                Fail("devices", "address " + std::to_string(d.FAddress) + " given twice");
            s.FDevices.push_back(std::move(d));
        }
    }
    if (doc.contains("consoles")) {
        const json& list = doc["consoles"];
        if (!list.is_array())
            Fail("consoles", "must be an array");
        std::set<int> addresses;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto c = Console(list[i], "consoles[" + std::to_string(i) + "]");
            if (!addresses.insert(c.FAddress).second)
                Fail("consoles", "address " + std::to_string(c.FAddress) + " given twice");
            s.FConsoles.push_back(std::move(c));
        }
    }
    return s;
}

TSimScenario LoadSimScenarioFile(const std::string& path) {
    // The file reading is shared with other scenario kinds; this supplies the parser that turns
    // the text into a TSimScenario.
    return LoadScenarioFile(path, [](const std::string& text) { return ParseSimScenario(text); });
}

TSimScenario DefaultSimScenario() {
    // The built-in text goes through the same checks on each call, so a fault in it surfaces as
    // ESimScenarioError at run time.
    return ParseSimScenario(DefaultSimScenarioText());
}
