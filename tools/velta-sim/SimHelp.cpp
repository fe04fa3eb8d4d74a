#include "SimHelp.h"

#include "SimHub.h"

#include <string>

namespace {

const char* LineHelpText() {
    return R"help(Usage: velta-sim [options]

Simulates a line of Velta devices in direct mode. The devices answer the requests of a
line master: event polls and receipts, type and loader queries, session keys and scrambled
traffic, set time, static information and the element commands 25, 27, 57, 71 and 87.

The first line written to standard output says where the line is served: the slave path
of the pseudo-terminal (open it as the serial port), or HOST:PORT of the converter.
The simulator runs until SIGINT or SIGTERM and then prints its counters to standard error;
SIGUSR1 prints them at any time.

Serving:
  --pty                   serve on a new pseudo-terminal (the default)
  --link PATH             also make PATH a symbolic link to the slave side (an existing
                          symbolic link is replaced; any other file is left alone)
  --udp [HOST:]PORT       serve as an Ethernet-to-RS-485 converter on UDP HOST:PORT
                          (HOST defaults to the scenario's, 127.0.0.2; PORT 0 = any free)
  --udp-ack               send an acknowledgement datagram before every answer
  --core [HOST:]PORT      serve the line as the core server (XML-RPC over HTTP at /RPC2,
                          HOST defaults to 127.0.0.1; PORT 0 = any free): a subscriber's
                          SendData packets go to the devices and their answers come back
                          as OnData calls; the device at address A has the MAC
                          02:00:00:00:00:AA (A in hex); SIGUSR2 calls OnState
                          (6, 1, "velta-sim", MAC of the first device) on every subscriber.
                          A device that keeps quiet is reported at once by an answer
                          packet without answer code.
  --core-no-answer SHARE  the core never answers these packets
  --core-wrong-number SHARE  the core answers with another packet number
  --core-delay SHARE      the core answers late, after --core-delay-ms MS (default 3000)
  --core-cut SHARE        the core's answer loses its last byte on the way (its length
                          byte still counts it)

Scenario and line:
  -s, --scenario FILE     read the devices from FILE (JSON, below); default: built in
  --print-default-scenario  print the built-in scenario and exit
  --check                 read the scenario, list its devices and exit
  --baud N                line speed for the wire time (default 9600)
  --turnaround MS         device turnaround before an answer (default 2)
  --no-wire-time          answer at once instead of pacing at 10 bits per byte

Faults (shares are probabilities 0..1 per answer):
  --drop SHARE            lose answers
  --corrupt-crc SHARE     spoil the checksum of answers
  --wrong-address SHARE   answer from the next address
  --unexpected-code SHARE answer with code 126: the poll and every command whose answer
                          code is checked reject it (the master counts a missed answer);
                          commands whose answers are not checked take it
  --error-reply SHARE     refuse with the error reply (code 10), which every request
                          accepts; to a poll it marks the device as false
  --silent FROM:FOR       the whole line is quiet FOR seconds starting FROM seconds
                          after the start (may be given several times)
  --seed N                random seed of the fault shares (default: the scenario's)

Counters:
  --stats SECONDS         print the counters every SECONDS to standard error
  --stats-json            print counters as one JSON object per line
  --stats-file FILE       rewrite FILE with the JSON counters every second and at exit
  -h, --help              this text

Scenario format (JSON; unknown keys are errors):
{
  "name": "text",
  "line":   { "baud": 9600, "turnaroundMs": 2, "wireTime": true, "strictBaud": false,
              "echo": false, "clockAtFirstFrame": false },
            (strictBaud: bytes from a master whose port is set to another speed than
             "baud" are noise, as on a real line; a pseudo-terminal passes them anyway.
             echo: the master hears its own requests, each as its last byte leaves the
             wire, as on a two-wire line whose converter keeps its receiver on.
             clockAtFirstFrame: the times of absences, events and silences count
             from the first frame the line hears, not from the simulator's start)
  "udp":    { "host": "127.0.0.2", "port": 4001, "ack": false },
  "seed": 1,
  "faults": { "drop": 0, "corruptCrc": 0, "wrongAddress": 0, "unexpectedCode": 0,
              "errorReply": 0 },
  "silent": [ { "from": 30, "for": 5 } ],
  "devices": [ {
    "address": 1..127, "type": 0..255, "version": 110   (hundredths: 110 = 1.10),
    "versionBytes": 2      (1 = the type answer carries a one-byte version),
    "subVersion": n        (type answer of seven bytes with the sub-version last),
    "monitorVersion": n    (command 83 / 0x53: code 84, type, monitor version),
    "configVersion": n, "configMinVersion": n   (0x3F 0x29: code 0x3E),
    "loader": false        (true: answers only from its firmware loader: code 10 to the
                            type query, code 84 with type and version to the loader query),
    "clockSet": true       (false: reports event 203 until it is sent the time),
    "absent": [ { "from": 60, "for": 10 } ]   (disappears, then comes back reset:
                            it forgets its session key, and its time when clockSet is false),
    "faults": { ... }      (replaces the line's fault shares for this device),
    "lateAnswers": n, "lateMs": ms   (slow to come up: its first n answers go out ms
                            later than the turnaround),
    "lateCommand": c       (only its answers to command c count for lateAnswers: it is
                            busy once while it answers that request),
    "elements": [ {
      "id": 1..255         (the element number in commands),
      "states": [16]       (loop state codes: command 25, 57 type 2, 87 types 2 and 19),
      "counter": 0         (command 27),
      "adc": 512, "resistance": 4700   (command 57 types 4 and 6),
      "text": "Hall"       (command 57 type 10, bytes as given),
      "relayStates": [..]  (command 57 type 7, 87 type 6),
      "readerFlags": 2     (command 71),
      "readerStates": [..] (command 87 type 17),
      "loopType": 12, "loopTypeVersion": 150   (dynamic loops: 57 type 1, 87 types 1
                            and 0x12; loopType 0 = no type configured),
      "noContact": false   (every element command answers 10, 1: no contact),
      "cmd57": { "TYPE": value }   (number, {"value": n, "length": 1..4}, "string",
                            [state codes], {"raw": [bytes after the type byte]}),
      "cmd87": { "TYPE": value }   (integer = tag 1 (tag 2 when negative), real = tag 3
                            (tag 6 when negative), "string" = tag 5, [bytes] = tag 9,
                            {"tag": t, "value": v, "length": n}, {"tag": 8, "values": [..]},
                            {"tag": 253|254|255}, {"raw": [tag and value bytes]})
    } ],
    "events": [ {
      "code": 0..255       (event code; 203 = the device asks for the time),
      "zone": 0, "data": [ further bytes ],
      "answer": 4          (answer code: 4 or 12 = event, 14 = event initiative),
      "stamped": false     (append the device's hour, minute, second, day, month, year-2000),
      "stamp": [h, m, s, d, mo, y]   (these six bytes, even an invalid date),
      "stampOffset": 0     (seconds added to the device clock for the stamp),
      "at": 0, "every": 0, "count": 0   (first at AT seconds after the start, then every
                            EVERY seconds, COUNT times; 0 = without end)
    } ]
  } ]
}
A device keeps each event until a receipt (command 3) follows the poll answer that
carried it. Requests to absent addresses, broadcasts and receipts are never answered.
Unknown commands, elements and parameter types are answered with code 10, 2.

Console mode: a scenario with "consoles" plays KT50 consoles on the pseudo-terminal
or behind the UDP converter instead of a line (the link of docs/console-link.md: 0xFF start byte, byte stuffing,
CRC-8 marker, CRC-16/ARC body, scrambling once command 1 gave a key):
  "consoles": [ {
    "address": 1..127, "type": 50, "version": 210   (answer to console command 3;
                            versions 120..123 and 200..201 want enlarged commands;
                            only a console of type 0 shows its devices in the program),
    "own": { "elements": [ ... ], "monitorVersion": ... }   (the console's own device,
                            read by the program at address 128 under the console; as a
                            device above without address, type, version and events),
    "devices": [ ... ]     (the devices hooked to it, by their address under it, as
                            above; their events come as data types 2 (4 before the
                            program first polled the console) and 6 for initiative events),
    "silent": [ { "from": 5, "for": 30 } ]   (the console answers nothing),
    "faults": { "drop": 0, "corrupt": 0, "framing": 0, "repeat": 0, "late": 0,
                "lateMs": 100 }
                           (shares per packet: no reply, a spoiled checksum, a broken
                            escape sequence, an acknowledgement missed so the packet
                            comes again, a command confirmed lateMs late while the
                            packets that follow wait their turn)
  } ]
)help";
}

const char* HubHelpText() {
    return R"help(
Hub mode: velta-sim --hub HOST:PORT [--tls CERT KEY | --tls-self-signed] [-s FILE]
Serves a network hub: JSON-RPC 2.0 over a WebSocket at ws://HOST:PORT/wsapi/ (wss:// with
TLS), each message one compact JSON text and a line feed. The first line written to
standard output is HOST:PORT (PORT 0 = any free port, the chosen one is printed); with
TLS a second line "certificate MD5 AB:CD:..." gives the certificate's fingerprint.
After the control commands "up" and "restart" the lines "up HOST:PORT" and (TLS) the
fingerprint follow again.
The hub answers "DeviceInfo.get", "RPC.ping", "Auth.Session.start" (a salt: base64url of
random bytes) and "Auth.Session.login" [login, hash] where hash is the base64url text of
SHA-256 over the salt bytes and the password in code page 1251 (a wrong one: error 2
"Incorrect input value"; login before start: 801). Once logged in: "Adapter.Port.getList",
"Adapter.Line.getList", "Adapter.Device.getList", "Adapter.Line.getDefaultTiming",
"Adapter.Line.getDefaultOptions" and "Adapter.Device.sendCommand" [deviceId, [command
code, data...]], answered by the simulated device with its answer code and data, as on a
serial line (unknown device 1200, lost device 1105, bad params 1001). Other methods: 800;
anything before the login but the first four: 1. A text that is not JSON: -32700.
Devices report their events as "Adapter.Line.initialControl" and their presence changes
(absence windows, lose/restore) as "Adapter.Device.lost" / "Adapter.Device.ready";
events reach logged-in connections only and wait in the device until one is. A device
that asks for the time (event 203) has its clock set by the hub, as the line's master.
The scenario's devices sit on line 1 (device id = address, a console's hooked devices
behind it with ids from 128) unless the scenario has a "hub" section (below).

  --hub HOST:PORT         serve the hub there
  --tls CERT KEY          TLS with this PEM certificate and key
  --tls-self-signed       TLS with a self-signed certificate made at start for HOST
  --write-certificate CERT KEY  write the certificate and key served (PEM) to these files,
                          again whenever the hub comes up with a new one; a later run
                          with --tls CERT KEY on the same HOST:PORT is the same hub again
  --hub-lines N           the scenario's line of devices (not its "hub" section) on N
                          hub lines; on line L device id = (L-1)*1000 + address
  --refuse-login          refuse every login as a wrong password
  --ignore-pings          leave "RPC.ping" unanswered
  --drop-after N          drop a connection when it sends its Nth message
  --deep-login N          answer a good login with its "user" nested N arrays deep
  --split-frames          send every message in two frames
  --merge-messages        send the messages of 30 ms in one frame
  --raw-error ID:CODE     answer raw commands to device ID with error CODE
  --seed N                random seed of salts and tokens
  --stats-file FILE       rewrite FILE with the JSON counters (connections, logins, events
                          sent...) every second and at exit

Control language, one command per line on standard input (also "schedule" entries):
)help";
}

const char* HubScenarioHelpText() {
    return R"help(
Hub section of a scenario (every key optional but the ids):
  "hub": {
    "hardwareType": "KT80-HUB", "hardwareVersion": "2.0", "serialNumber": "80-000001",
    "softwareVersion": "3.1.0", "buildDate": 1700000000, "recovery": false,
    "login": "admin", "password": "admin",
    "plainToken": false    (true: the login answers the bare token, else
                            {"token": ..., "user": {"name": ..., "role": ...}}),
    "storedFirst": false   (true: the device list gives the stored devices that are
                            not active first, then the others),
    "defaultTiming": { "ack_pause": 5, "broadcast_pause": 20, "request_command": 50,
                       "request_event": 30, "session_pause": 10 },
    "defaultOptions": { "enableLogging": false, "enableCrypto": false,
                        "enableRelay": false, "noAnswerCountAllow": 3 },
    "ports": [ { "id": 1, "type": "RS485", "active": true } ],
    "lines": [ { "id": 1, "port": 1, "protocol": "Velta", "active": true,
                 "baudRate": 9600, "timing": {...}, "options": {...},
                 "devices": [ { "deviceId": 11, "active": true,  ... a device as above,
                                "storeInDB": true  (saved on the hub: listed with "dbType"
                                                    and "dbFirmware", also while lost),
                                "devices": [ ... devices hooked to this console:
                                             path |LINE|CONSOLE|ADDRESS ] } ] } ],
    "schedule": [ { "at": 5, "every": 0, "count": 0, "command": "lose 11" } ],
    "faults": { "refuseLogin": false, "ignorePings": false, "dropAfter": 0,
                "splitFrames": false, "mergeMessages": false, "deepLogin": 0,
                "rawErrors": { "11": 1104 } }
  }
)help";
}

} // namespace

const char* VeltaSimHelpText() {
    static const std::string text = std::string(LineHelpText()) + HubHelpText() +
                                    THubSim::ControlHelp() + HubScenarioHelpText();
    return text.c_str();
}
