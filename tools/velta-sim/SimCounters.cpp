#include "SimCounters.h"

#include <cstdio>
#include <nlohmann/json.hpp>

std::string TSimCounters::ToText() const {
    std::string out;
    char line[200];
    std::snprintf(line, sizeof line,
                  "requests %llu (bad frames %llu, broadcasts %llu, to no device %llu, "
                  "undecodable %llu, scrambled %llu)\n",
                  (unsigned long long)FRequests, (unsigned long long)FBadFrames,
                  (unsigned long long)FBroadcasts, (unsigned long long)FToNoDevice,
                  (unsigned long long)FUndecodable, (unsigned long long)FScrambled);
    out += line;
    for (std::size_t c = 0; c < FByCommand.size(); ++c) {
        if (FByCommand[c] == 0)
            continue;
        std::snprintf(line, sizeof line, "  command %zu: %llu\n", c,
                      (unsigned long long)FByCommand[c]);
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "answers %llu (dropped %llu, silenced %llu, bad crc %llu, wrong address %llu, "
                  "unexpected code %llu, error reply %llu)\n",
                  (unsigned long long)FAnswers, (unsigned long long)FDropped,
                  (unsigned long long)FSilenced, (unsigned long long)FCorruptedCrc,
                  (unsigned long long)FWrongAddress, (unsigned long long)FUnexpectedCode,
                  (unsigned long long)FErrorReplies);
    out += line;
    std::snprintf(line, sizeof line, "events offered %llu, confirmed %llu\n",
                  (unsigned long long)FEventsOffered, (unsigned long long)FEventsConfirmed);
    out += line;
    if (FDatagrams > 0) {
        std::snprintf(line, sizeof line, "datagrams %llu (ignored %llu)\n",
                      (unsigned long long)FDatagrams, (unsigned long long)FDatagramsIgnored);
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "polls per second: last %.1f, average %.1f; bytes in %llu, out %llu; up %.1f s\n",
                  FPollsLastSecond, FPollsPerSecond, (unsigned long long)FBytesReceived,
                  (unsigned long long)FBytesSent, FUptimeSec);
    out += line;
    return out;
}

std::string TSimCounters::ToJson() const {
    nlohmann::ordered_json j;
    j["requests"] = FRequests;
    j["badFrames"] = FBadFrames;
    j["broadcasts"] = FBroadcasts;
    j["toNoDevice"] = FToNoDevice;
    j["undecodable"] = FUndecodable;
    j["scrambled"] = FScrambled;
    j["scrambledReceipts"] = FScrambledReceipts;
    nlohmann::ordered_json byCommand = nlohmann::ordered_json::object();
    for (std::size_t c = 0; c < FByCommand.size(); ++c)
        if (FByCommand[c] != 0)
            byCommand[std::to_string(c)] = FByCommand[c];
    j["byCommand"] = byCommand;
    nlohmann::ordered_json byAddress = nlohmann::ordered_json::object();
    for (std::size_t a = 0; a < FByAddress.size(); ++a)
        if (FByAddress[a] != 0)
            byAddress[std::to_string(a)] = FByAddress[a];
    j["byAddress"] = byAddress;
    j["answers"] = FAnswers;
    j["dropped"] = FDropped;
    j["silenced"] = FSilenced;
    j["corruptedCrc"] = FCorruptedCrc;
    j["wrongAddress"] = FWrongAddress;
    j["unexpectedCode"] = FUnexpectedCode;
    j["errorReplies"] = FErrorReplies;
    auto byAddressJson = [](const std::array<std::uint64_t, 128>& counts) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (std::size_t a = 0; a < counts.size(); ++a)
            if (counts[a] != 0)
                out[std::to_string(a)] = counts[a];
        return out;
    };
    j["droppedByAddress"] = byAddressJson(FDroppedByAddress);
    j["corruptedCrcByAddress"] = byAddressJson(FCorruptedCrcByAddress);
    j["eventsOffered"] = FEventsOffered;
    j["eventsConfirmed"] = FEventsConfirmed;
    j["datagrams"] = FDatagrams;
    j["datagramsIgnored"] = FDatagramsIgnored;
    j["pollsLastSecond"] = FPollsLastSecond;
    j["pollsPerSecond"] = FPollsPerSecond;
    j["bytesReceived"] = FBytesReceived;
    j["bytesSent"] = FBytesSent;
    j["uptimeSec"] = FUptimeSec;
    return j.dump();
}

void TSimPollRate::Add(double nowSec) {
    if (FFirst < 0)
        FFirst = nowSec;
    FLast = nowSec;
    ++FCount;
    FRecent.push_back(nowSec);
    while (!FRecent.empty() && FRecent.front() < nowSec - 1.0)
        FRecent.pop_front();
}

double TSimPollRate::LastSecond(double nowSec) const {
    while (!FRecent.empty() && FRecent.front() < nowSec - 1.0)
        FRecent.pop_front();
    return static_cast<double>(FRecent.size());
}

double TSimPollRate::Average() const {
    if (FCount < 2 || FLast <= FFirst)
        return 0;
    return static_cast<double>(FCount - 1) / (FLast - FFirst);
}

void TSimPollRate::Reset() {
    *this = TSimPollRate();
}
