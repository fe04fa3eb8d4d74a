#include "line/ConsoleTable.h"

#include <algorithm>

namespace ConsoleTable {

namespace {
constexpr std::size_t BitmapBytes = 16;
constexpr TDateTime TenMinutes = 10.0 / (24 * 60);
} // namespace

std::uint8_t NextCounter(std::uint8_t counter) {
    return counter >= 255 || counter == 0 ? 1 : static_cast<std::uint8_t>(counter + 1);
}

bool ApplyTypeAnswer(TTpPKU& pku, std::span<const std::uint8_t> after, std::uint8_t lData) {
    const bool twoBytes = lData >= 6;
    if (after.size() < (twoBytes ? 3u : 2u)) {
        return false;
    }
    pku.PKUtype = after[0];
    pku.Version = twoBytes ? static_cast<std::uint16_t>(after[1] | (after[2] << 8)) : after[1];
    return true;
}

std::vector<std::uint8_t> ApplyConnected(TTpPKU& pku, std::span<const std::uint8_t> after,
                                         bool& ok) {
    std::vector<std::uint8_t> ask;
    ok = after.size() >= 2 * BitmapBytes;
    if (!ok) {
        return ask;
    }
    for (auto& h : pku.hooking) {
        h.Present = 0;
    }
    for (int a = 1; a <= 127; ++a) {
        const std::size_t k = static_cast<std::size_t>(a) / 8;
        const int bit = a % 8;
        const bool first = (after[k] >> bit) & 1;
        const bool second = (after[BitmapBytes + k] >> bit) & 1;
        THookEntry& h = pku.hooking[static_cast<std::size_t>(a)];
        h.Addr = static_cast<std::uint8_t>(a);
        if (first || second) {
            h.Flags |= first ? THookEntry::HF_FIRST : THookEntry::HF_SECOND;
            h.Present = 1;
            if (!h.Identified()) {
                ask.push_back(static_cast<std::uint8_t>(a));
            }
        } else {
            h.Flags &= static_cast<std::uint8_t>(
                ~(THookEntry::HF_FIRST | THookEntry::HF_SECOND | THookEntry::HF_IDENTIFIED));
        }
    }
    pku.IsQueryConnDevice = true;
    return ask;
}

std::uint8_t ApplyDeviceAnswer(TTpPKU& pku, std::span<const std::uint8_t> after,
                               std::uint8_t lData) {
    const bool twoBytes = lData >= 7;
    if (after.size() < (twoBytes ? 4u : 3u)) {
        return 0;
    }
    const std::uint8_t addr = after[0];
    if (addr == 0 || addr > 127) {
        return 0;
    }
    THookEntry& h = pku.hooking[addr];
    h.Addr = addr;
    h.Type = after[1];
    h.Version = twoBytes ? static_cast<std::uint32_t>(after[2] | (after[3] << 8)) : after[2];
    h.Flags |= THookEntry::HF_IDENTIFIED;
    return addr;
}

std::vector<std::uint8_t> TimeCommand(const TDateTimeParts& t) {
    return {CC_TIME,
            static_cast<std::uint8_t>(t.Hour),
            static_cast<std::uint8_t>(t.Minute),
            static_cast<std::uint8_t>(t.Second),
            static_cast<std::uint8_t>(t.Day),
            static_cast<std::uint8_t>(t.Month),
            static_cast<std::uint8_t>(t.Year >= 2000 ? t.Year - 2000 : 0)};
}

bool NeedsEnlargement(std::uint16_t version) {
    return (version >= 120 && version <= 123) || (version >= 200 && version <= 201);
}

std::size_t Enlargement(std::span<const std::uint8_t> command) {
    if (command.size() < 2) {
        return 0;
    }
    switch (command[1]) {
    case 29:
        return 14;
    case 45:
        return 7;
    case 53:
    case 54:
        return 1;
    case 67:
        // The number of items the command asks for: its first data byte.
        return command.size() > 2 ? command[2] : 0;
    case 70:
        return 11;
    default:
        return 0;
    }
}

TDateTime EventTime(std::span<const std::uint8_t> stamp, TDateTime reception) {
    if (stamp.size() < 6) {
        return reception;
    }
    const int hour = stamp[0], minute = stamp[1], second = stamp[2];
    const int day = stamp[3], month = stamp[4], year = stamp[5];
    if ((year == 0 && month == 0) || hour > 63 || year == 0) {
        return reception;
    }
    TDateTimeParts parts{2000 + year, month, day, hour, minute, second, 999};
    if (!IsValidDateTime(parts)) {
        return reception;
    }
    const TDateTime t = EncodeDateTime(parts);
    return t > reception + TenMinutes ? reception : t;
}

TStructEventFromPKU ParseEvent(const ConsoleLink::TPacket& packet, TDateTime reception) {
    TStructEventFromPKU ev;
    ev.AdrPku = packet.Addr;
    ev.tpData = packet.DataType();
    ev.Marker.Addr = packet.Addr;
    ev.Marker.Data = packet.Counter;
    ev.Marker.mType = packet.Type;
    const auto body = packet.BodyView();
    if (body.size() < 1 + 8) {
        return ev; // m < 8: only the console and the data type
    }
    const auto m = body.subspan(1);
    if (ev.tpData == ConsoleLink::DT_EVENT_INITIATIVE) {
        ev.DataBody.Addr = m[1];
        ev.DataBody.Ev = m[2];
        ev.DataBody.Data = TStringBytes(m.subspan(3));
        ev.DataBody.DateTime = reception;
        return ev;
    }
    ev.DataBody.Addr = m[0];
    ev.DataBody.Ev = m[1];
    ev.DataBody.Data = TStringBytes(m.subspan(2, m.size() - 8));
    ev.DataBody.DateTime = EventTime(m.last(6), reception);
    return ev;
}

TStringBytes AnswerRecord(const ConsoleLink::TPacket& packet) {
    const ConsoleLink::TRaw raw = ConsoleLink::Build(packet);
    TStringBytes record(std::span<const std::uint8_t>(raw.Bytes.data(), 4));
    record += packet.BodySize;
    // A record holds 255 bytes: the longest body loses its tail.
    const auto body = packet.BodyView();
    record += TStringBytes(body.first(std::min<std::size_t>(body.size(), 250)));
    return record;
}

} // namespace ConsoleTable
