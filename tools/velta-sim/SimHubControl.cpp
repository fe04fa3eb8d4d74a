// The hub's control language: one command per line, from standard input of the program,
// from the scenario's schedule, or from a test in-process (THubSim::Command).

#include "SimHub.h"

#include <QTimer>
#include <cstdio>
#include <sstream>

namespace {

// Parses the whole word as a number in min..max. Base 0 accepts "16", "0x10" and octal "020"
// alike. Trailing text ("12a"), no digits or a value beyond long make it return false and leave
// out unchanged.
bool Number(const std::string& word, long min, long max, long& out) {
    try {
        std::size_t used = 0;
        long v = std::stol(word, &used, 0);
        if (used != word.size() || v < min || v > max)
            return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Accepts exactly "on" or "off"; anything else returns false and leaves out as it was.
bool OnOff(const std::string& word, bool& out) {
    if (word == "on")
        out = true;
    else if (word == "off")
        out = false;
    else
        return false;
    return true;
}

} // namespace

// Each verb listed here is handled by Command; the text is what users of the control language are
// shown.
const char* THubSim::ControlHelp() {
    return R"(  lose ID                 device ID disappears: "Adapter.Device.lost", raw commands
                          to it fail with 1105
  restore ID              it comes back reset: "Adapter.Device.ready" with its entry
  change ID               "Adapter.Device.onChange" with its entry
  remove ID [ID...]       the devices leave the hub: "Adapter.Device.onRemove" [ids]
  readdress ID RS         the device moves to address RS: "Adapter.Device.changeRsAddress"
  event ID CODE [ZONE [BYTE...]]  the device reports an event; it goes out as
                          "Adapter.Line.initialControl" with the event's bytes (answer
                          code 4, code, zone, bytes) once an operator is logged in
  line-change ID [on|off] "Adapter.Line.onChange" with the line's entry (switched on/off)
  line-remove ID          the line leaves the hub: "Adapter.Line.onRemove"
  notify METHOD JSON      any notification with these params
  fail ID CODE            raw commands to device ID are answered with error CODE
                          (1104, 1105, 1200, ...); CODE 0 ends it
  pings on|off            off: "RPC.ping" stays unanswered
  login on|off            off: every login is refused as a wrong password
  split on|off            on: every message goes out in two frames
  merge on|off            on: messages within 30 ms share one frame
  drop                    every connection is dropped at once (no closing handshake)
  drop-after N            a connection is dropped when it sends its Nth message (0 = never)
  garbage                 every connection gets a line that is not JSON
  down                    the hub goes away: every connection ends without a closing
                          handshake and nothing listens on its port
  up [new-certificate]    it comes back on the same port, with the same certificate or
                          (TLS) a new self-signed one; "certificate MD5 ..." is printed
  restart [new-certificate]  down and up again
  # text                  a comment; empty lines are ignored too
)";
}

// Splits the line into a verb and whitespace-separated words and checks their count and ranges. It
// then changes the device model, the fault switches or the connections. A rejected command returns
// false with a reason before changing anything.
bool THubSim::Command(const std::string& line, std::string* error) {
    std::istringstream in(line);
    std::string verb;
    std::vector<std::string> args;
    in >> verb;
    // An empty line and any verb starting with "#" ("#x" as well as "# x") are accepted as no-ops.
    if (verb.empty() || verb[0] == '#')
        return true;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::string word;
    // notify is parsed before the words are split, because its JSON may contain spaces: the method
    // is the next word and the whole rest of the line is one JSON value.
    if (verb == "notify") {
        std::string method;
        in >> method;
        std::string rest;
        std::getline(in, rest);
        TSimHubJson params;
        try {
            // An empty rest or malformed JSON throws, so "notify X" with nothing after it fails
            // here.
            params = TSimHubJson::parse(rest);
        } catch (const std::exception&) {
            return fail("notify needs METHOD and a JSON value");
        }
        if (method.empty())
            return fail("notify needs METHOD and a JSON value");
        Notify(method, std::move(params));
        return true;
    }
    while (in >> word)
        args.push_back(word);

    std::vector<long> numbers;
    // Fills numbers from args[first..]; the first word out of range or not a number fails the
    // whole command.
    auto numbersFrom = [&](std::size_t first, long min, long max) {
        numbers.clear();
        for (std::size_t i = first; i < args.size(); ++i) {
            long v = 0;
            if (!Number(args[i], min, max, v))
                return false;
            numbers.push_back(v);
        }
        return true;
    };
    // True only for a number the device model knows; id is already set when the device turns out
    // unknown.
    auto device = [&](std::size_t i, std::uint32_t& id) {
        long v = 0;
        if (i >= args.size() || !Number(args[i], 0, 0xFFFFFFFFL, v))
            return false;
        id = static_cast<std::uint32_t>(v);
        return FDevices.Has(id);
    };
    // With inverted, "off" sets the flag: "pings off" sets FIgnorePings and "login off" sets
    // FRefuseLogin.
    auto setSwitch = [&](bool& flag, bool inverted) {
        bool on = false;
        if (args.size() != 1 || !OnOff(args[0], on))
            return fail(verb + " needs on or off");
        flag = inverted ? !on : on;
        return true;
    };

    std::uint32_t id = 0;
    if (verb == "lose" || verb == "restore") {
        if (args.size() != 1 || !device(0, id))
            return fail(verb + " needs a device id the hub knows");
        // restore only lifts the forced absence; Publish then sends whatever presence change the
        // devices now report.
        FDevices.SetPresent(id, verb == "restore");
        Publish();
    } else if (verb == "change") {
        if (args.size() != 1 || !device(0, id))
            return fail("change needs a device id the hub knows");
        Notify("Adapter.Device.onChange", *FDevices.DeviceObject(id));
    } else if (verb == "remove") {
        if (args.empty() || !numbersFrom(0, 0, 0xFFFFFFFFL))
            return fail("remove needs device ids");
        // Every given id is passed to Remove and listed in the notification, whether or not the
        // hub knew it.
        TSimHubJson ids = TSimHubJson::array();
        for (long n : numbers) {
            FDevices.Remove(static_cast<std::uint32_t>(n));
            ids.push_back(n);
        }
        Notify("Adapter.Device.onRemove", ids);
    } else if (verb == "readdress") {
        long rs = 0;
        if (args.size() != 2 || !device(0, id) || !Number(args[1], 1, 127, rs))
            return fail("readdress needs a device id and an address 1..127");
        FDevices.ChangeAddress(id, static_cast<int>(rs));
        Notify("Adapter.Device.changeRsAddress", {{"deviceId", id}, {"newRS", rs}});
    } else if (verb == "event") {
        // numbers holds the code first, then the optional zone, then data bytes: "event 7 130 2 9
        // 8" gives code 130, zone 2 and data {9, 8}.
        if (args.size() < 2 || !device(0, id) || !numbersFrom(1, 0, 255))
            return fail("event needs a device id, an event code and bytes 0..255");
        TSimEvent e;
        // Answer code 4 ends up as the first raw byte of the event the clients receive.
        e.FAnswerCode = 4;
        e.FCode = static_cast<std::uint8_t>(numbers[0]);
        if (numbers.size() > 1)
            e.FZone = static_cast<std::uint8_t>(numbers[1]);
        for (std::size_t i = 2; i < numbers.size(); ++i)
            e.FData.push_back(static_cast<std::uint8_t>(numbers[i]));
        FDevices.InjectEvent(id, e);
        Publish();
    } else if (verb == "line-change" || verb == "line-remove") {
        long line = 0;
        if (args.empty() || !Number(args[0], 0, 0x7FFFFFFF, line) ||
            !FDevices.HasLine(static_cast<int>(line)))
            return fail(verb + " needs a line id the hub knows");
        if (verb == "line-remove") {
            if (args.size() != 1)
                return fail("line-remove takes one line id");
            FDevices.RemoveLine(static_cast<int>(line));
            Notify("Adapter.Line.onRemove", {{"lineID", line}});
        } else {
            // Without on or off the line keeps its state and its unchanged entry is sent.
            bool on = true;
            if (args.size() > 2 || (args.size() == 2 && !OnOff(args[1], on)))
                return fail("line-change takes a line id and on or off");
            if (args.size() == 2)
                FDevices.SetLineActive(static_cast<int>(line), on);
            Notify("Adapter.Line.onChange", *FDevices.LineObject(static_cast<int>(line)));
        }
    } else if (verb == "fail") {
        long code = 0;
        if (args.size() != 2 || !device(0, id) || !Number(args[1], 0, 0x7FFFFFFF, code))
            return fail("fail needs a device id and an error code (0 = none)");
        FDevices.SetRawError(id, static_cast<int>(code));
    } else if (verb == "pings") {
        return setSwitch(FFaults.FIgnorePings, true);
    } else if (verb == "login") {
        return setSwitch(FFaults.FRefuseLogin, true);
    } else if (verb == "split") {
        return setSwitch(FFaults.FSplitFrames, false);
    } else if (verb == "merge") {
        // Turning merge off flushes messages already held for a shared frame. A rejected argument
        // leaves the flag as it was, so nothing is flushed then.
        bool was = FFaults.FMergeMessages;
        bool ok = setSwitch(FFaults.FMergeMessages, false);
        if (was && !FFaults.FMergeMessages)
            FlushMerged();
        return ok;
    } else if (verb == "drop") {
        if (!args.empty())
            return fail("drop takes nothing");
        DropAll();
    } else if (verb == "drop-after") {
        long n = 0;
        if (args.size() != 1 || !Number(args[0], 0, 0x7FFFFFFF, n))
            return fail("drop-after needs a count");
        FFaults.FDropAfter = static_cast<int>(n);
    } else if (verb == "down" || verb == "up" || verb == "restart") {
        // The single extra word may only be "new-certificate", and down never takes it.
        const bool fresh = args.size() == 1 && args[0] == "new-certificate";
        if (args.size() > 1 || (args.size() == 1 && !fresh) || (verb == "down" && fresh))
            return fail(verb == "down" ? "down takes nothing"
                                       : verb + " takes nothing or new-certificate");
        // Not from inside the caller: the schedule runs on the hub's own timer.
        QTimer::singleShot(0, FDeferred.get(), [this, verb, fresh] {
            // up alone skips going down; restart goes down and then up. The caller has already
            // returned, so a failure to come back goes to standard error.
            if (verb != "up")
                GoDown();
            std::string why;
            if (verb != "down" && !GoUp(fresh, &why))
                std::fprintf(stderr, "velta-sim: %s\n", why.c_str());
        });
    } else if (verb == "garbage") {
        if (!args.empty())
            return fail("garbage takes nothing");
        // Each connection gets a line that no JSON parser accepts.
        SendToAll("this is not JSON {");
    } else {
        return fail("unknown command \"" + verb + "\"");
    }
    return true;
}
