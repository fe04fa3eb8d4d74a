#include "SimDeviceState.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr std::uint8_t ErrNoContact = 1;
constexpr std::uint8_t ErrNotSupported = 2;
constexpr double TimeAskPeriodSec = 30;

void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

int Width(std::uint64_t value) {
    int width = 1;
    while (width < 4 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

std::chrono::system_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(s));
}

} // namespace

std::vector<std::uint8_t> SimErrorAnswer(std::uint8_t errorCode) {
    return {10, errorCode, 0};
}

TSimDeviceState::TSimDeviceState(TSimDevice config, const TSimNow& now)
    : FConfig(std::move(config)) {
    for (const auto& s : FConfig.FEvents) {
        TSchedule schedule;
        schedule.FNextSec = s.FAtSec;
        schedule.FLeft = s.FEverySec > 0 ? (s.FCount > 0 ? s.FCount : -1) : 1;
        FSchedules.push_back(schedule);
    }
    FWasPresent = IsPresent(now);
    PowerOn(now);
}

void TSimDeviceState::PowerOn(const TSimNow& now) {
    // A device that comes back has forgotten its session key and, when the scenario says its
    // clock is not kept, its time as well; its journal survives.
    FKey = 0;
    for (auto& entry : FJournal)
        entry.FOffered = false;
    if (!FConfig.FClockSet) {
        FNeedsTime = true;
        FClockOffset = {};
    }
    FNextTimeAskSec = now.FSinceStart;
}

bool TSimDeviceState::IsPresent(const TSimNow& now) const {
    if (FForcedAbsent)
        return false;
    for (const auto& w : FConfig.FAbsent)
        if (now.FSinceStart >= w.FFromSec && now.FSinceStart < w.FFromSec + w.FForSec)
            return false;
    return true;
}

void TSimDeviceState::SetForcedAbsent(bool absent, const TSimNow& now) {
    FForcedAbsent = absent;
    Advance(now);
}

void TSimDeviceState::Advance(const TSimNow& now) {
    bool present = IsPresent(now);
    if (present && !FWasPresent)
        PowerOn(now);
    FWasPresent = present;

    for (std::size_t i = 0; i < FSchedules.size(); ++i) {
        TSchedule& s = FSchedules[i];
        const TSimScheduledEvent& plan = FConfig.FEvents[i];
        // A period far shorter than the time since the last call must not spin: the journal
        // keeps only MaxJournal entries anyway.
        int guard = 0;
        while (s.FLeft != 0 && s.FNextSec <= now.FSinceStart && guard++ < 2 * int(MaxJournal)) {
            if (present) {
                TSimNow at = now;
                at.FWall = now.FWall - Seconds(now.FSinceStart - s.FNextSec);
                AddEvent(plan.FEvent, at);
            }
            if (s.FLeft > 0)
                --s.FLeft;
            if (plan.FEverySec > 0)
                s.FNextSec += plan.FEverySec;
            else
                s.FLeft = 0;
        }
        if (s.FLeft != 0 && plan.FEverySec > 0 && s.FNextSec <= now.FSinceStart)
            s.FNextSec = now.FSinceStart + plan.FEverySec;
    }

    if (present && FNeedsTime && now.FSinceStart >= FNextTimeAskSec) {
        bool asking = false;
        for (const auto& entry : FJournal)
            asking = asking || entry.FEvent.FCode == 203;
        if (!asking) {
            TSimJournalEntry entry;
            entry.FEvent.FAnswerCode = 4;
            entry.FEvent.FCode = 203;
            FJournal.push_front(entry);
        }
        FNextTimeAskSec = now.FSinceStart + TimeAskPeriodSec;
    }
}

void TSimDeviceState::AddEvent(const TSimEvent& event, const TSimNow& now) {
    TSimJournalEntry entry;
    entry.FEvent = event;
    if (event.FStamp)
        entry.FStampBytes = *event.FStamp;
    else if (event.FStamped)
        entry.FStampBytes = StampBytes(DeviceTime(now) + Seconds(event.FStampOffsetSec));
    FJournal.push_back(std::move(entry));
    while (FJournal.size() > MaxJournal)
        FJournal.pop_front();
}

std::vector<std::uint8_t>
TSimDeviceState::StampBytes(std::chrono::system_clock::time_point t) const {
    std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {static_cast<std::uint8_t>(local.tm_hour),
            static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec),
            static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>((local.tm_year + 1900 - 2000) & 0xFF)};
}

const TSimElement* TSimDeviceState::Element(int id) const {
    for (const auto& e : FConfig.FElements)
        if (e.FId == id)
            return &e;
    return nullptr;
}

std::optional<std::vector<std::uint8_t>>
TSimDeviceState::Handle(std::uint8_t command, const std::vector<std::uint8_t>& data,
                        const TSimNow& now) {
    const auto type = static_cast<std::uint8_t>(FConfig.FType);
    if (command == 3) { // receipt: the offered event leaves the journal; nothing is answered
        if (!FJournal.empty() && FJournal.front().FOffered) {
            FJournal.pop_front();
            ++FEventsConfirmed;
        }
        return std::nullopt;
    }
    if (FConfig.FInLoader) {
        // The loader only tells who it is; the poll still answers so that a search finds it.
        if (command == 1)
            return std::vector<std::uint8_t>{2, 0, 0};
        if (command == 83)
            return std::vector<std::uint8_t>{84, type, static_cast<std::uint8_t>(FConfig.FVersion)};
        return SimErrorAnswer(ErrNotSupported);
    }
    switch (command) {
    case 1:
        return PollAnswer();
    case 13:
        return TypeAnswer();
    case 17:
        if (data.size() >= 2 && data[0] == data[1]) {
            std::vector<std::uint8_t> answer{18, data[0], data[1]};
            FKey = data[0];
            return answer;
        }
        return SimErrorAnswer(ErrNotSupported);
    case 41:
        return SetTimeAnswer(data, now);
    case 49:
        ++FRelaysReceived;
        return std::vector<std::uint8_t>{50, 0, 0};
    case 83:
        if (FConfig.FMonitorVersion < 0)
            return SimErrorAnswer(ErrNotSupported);
        return std::vector<std::uint8_t>{84, type,
                                         static_cast<std::uint8_t>(FConfig.FMonitorVersion)};
    case 63:
        if (!data.empty() && data[0] == 0x29 && FConfig.FConfigVersion >= 0) {
            std::vector<std::uint8_t> answer{0x3E, 0x29};
            AppendLittleEndian(answer, static_cast<std::uint64_t>(FConfig.FConfigVersion), 2);
            AppendLittleEndian(
                answer, static_cast<std::uint64_t>(std::max(FConfig.FConfigMinVersion, 0)), 2);
            return answer;
        }
        return SimErrorAnswer(ErrNotSupported);
    case 25:
    case 27:
    case 57:
    case 71:
    case 87:
        return ElementCommand(command, data);
    default:
        return SimErrorAnswer(ErrNotSupported);
    }
}

std::vector<std::uint8_t> TSimDeviceState::TypeAnswer() const {
    const auto type = static_cast<std::uint8_t>(FConfig.FType);
    const auto version = static_cast<std::uint16_t>(FConfig.FVersion);
    if (FConfig.FVersionBytes == 1)
        return {0, type, static_cast<std::uint8_t>(version)};
    const auto low = static_cast<std::uint8_t>(version & 0xFF);
    const auto high = static_cast<std::uint8_t>(version >> 8);
    if (FConfig.FSubVersion >= 0) // seven bytes: the sub-version is the last one
        return {0, type, low, high, 0, 0, static_cast<std::uint8_t>(FConfig.FSubVersion)};
    return {0, type, low, high};
}

std::vector<std::uint8_t> TSimDeviceState::PollAnswer() {
    if (FJournal.empty())
        return {2, 0, 0};
    TSimJournalEntry& entry = FJournal.front();
    if (!entry.FOffered)
        ++FEventsOffered;
    entry.FOffered = true;
    const TSimEvent& e = entry.FEvent;
    std::vector<std::uint8_t> answer{e.FAnswerCode, e.FCode, e.FZone};
    answer.insert(answer.end(), e.FData.begin(), e.FData.end());
    answer.insert(answer.end(), entry.FStampBytes.begin(), entry.FStampBytes.end());
    return answer;
}

std::vector<std::uint8_t> TSimDeviceState::SetTimeAnswer(const std::vector<std::uint8_t>& data,
                                                         const TSimNow& now) {
    if (data.size() < 6)
        return SimErrorAnswer(ErrNotSupported);
    std::tm t{};
    t.tm_hour = data[0];
    t.tm_min = data[1];
    t.tm_sec = data[2];
    t.tm_mday = data[3];
    t.tm_mon = data[4] - 1;
    t.tm_year = data[5] + 2000 - 1900;
    t.tm_isdst = -1;
    if (t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59 || t.tm_mday < 1 || t.tm_mday > 31 ||
        t.tm_mon < 0 || t.tm_mon > 11)
        return SimErrorAnswer(ErrNotSupported);
    std::time_t seconds = std::mktime(&t);
    if (seconds == static_cast<std::time_t>(-1))
        return SimErrorAnswer(ErrNotSupported);
    // The request carries whole seconds: keep the offset to the second.
    auto wallSeconds = std::chrono::floor<std::chrono::seconds>(now.FWall);
    FClockOffset = std::chrono::system_clock::from_time_t(seconds) - wallSeconds;
    FNeedsTime = false;
    // A pending "give me the time" request is answered now.
    for (auto it = FJournal.begin(); it != FJournal.end();) {
        if (it->FEvent.FCode == 203 && !it->FOffered)
            it = FJournal.erase(it);
        else
            ++it;
    }
    return {42, 0, 0};
}

std::optional<std::vector<std::uint8_t>>
TSimDeviceState::ElementCommand(std::uint8_t command, const std::vector<std::uint8_t>& data) {
    // The element number is the first data byte, except for command 87 where it comes last.
    std::size_t position = command == 87 ? 3 : 0;
    if (data.size() <= position)
        return SimErrorAnswer(ErrNotSupported);
    const TSimElement* e = Element(data[position]);
    if (e == nullptr)
        return SimErrorAnswer(ErrNotSupported);
    if (e->FNoContact)
        return SimErrorAnswer(ErrNoContact);
    const auto n = static_cast<std::uint8_t>(e->FId);
    switch (command) {
    case 25:
        return Answer25(*e);
    case 27:
        return std::vector<std::uint8_t>{0x1C, n, e->FCounter};
    case 57:
        return Answer57(*e, data.size() > 1 ? data[1] : 0);
    case 71:
        if (!e->FReaderFlags)
            return SimErrorAnswer(ErrNotSupported);
        return std::vector<std::uint8_t>{0x48, n, *e->FReaderFlags};
    default:
        return Answer87(*e, data[0]);
    }
}

std::vector<std::uint8_t> TSimDeviceState::Answer25(const TSimElement& e) const {
    std::vector<std::uint8_t> answer(2 + e.FStates.size());
    answer[0] = 0x1A;
    answer[1] = static_cast<std::uint8_t>(e.FId);
    std::copy(e.FStates.begin(), e.FStates.end(), answer.begin() + 2);
    return answer;
}

std::vector<std::uint8_t> TSimDeviceState::Answer57(const TSimElement& e, std::uint8_t type) const {
    std::vector<std::uint8_t> answer{0x3A, type};
    auto own = e.F57.find(type);
    if (own != e.F57.end()) {
        const TSimParam57& p = own->second;
        switch (p.FKind) {
        case TSimParam57::PK_NUMBER:
            AppendLittleEndian(answer, p.FNumber, p.FLength > 0 ? p.FLength : Width(p.FNumber));
            break;
        case TSimParam57::PK_TEXT:
            answer.insert(answer.end(), p.FText.begin(), p.FText.end());
            break;
        case TSimParam57::PK_CODES:
        case TSimParam57::PK_RAW:
            answer.insert(answer.end(), p.FBytes.begin(), p.FBytes.end());
            break;
        }
        return answer;
    }
    switch (type) {
    case 1: // loop type of a dynamic loop
        if (!e.FLoopType)
            break;
        if (*e.FLoopType == 0)
            return {0x3A, 0, 1}; // no type configured
        AppendLittleEndian(answer, static_cast<std::uint64_t>(*e.FLoopType),
                           Width(static_cast<std::uint64_t>(*e.FLoopType)));
        return answer;
    case 2:
        answer.insert(answer.end(), e.FStates.begin(), e.FStates.end());
        return answer;
    case 4:
        if (!e.FAdc)
            break;
        AppendLittleEndian(answer, *e.FAdc, *e.FAdc > 0xFFFF ? 4 : 2);
        return answer;
    case 6:
        if (!e.FResistance)
            break;
        AppendLittleEndian(answer, *e.FResistance, *e.FResistance > 0xFFFF ? 4 : 2);
        return answer;
    case 7:
        if (e.FRelayStates.empty())
            break;
        answer.insert(answer.end(), e.FRelayStates.begin(), e.FRelayStates.end());
        return answer;
    case 10:
        if (!e.FText)
            break;
        answer.insert(answer.end(), e.FText->begin(), e.FText->end());
        return answer;
    default:
        break;
    }
    return SimErrorAnswer(ErrNotSupported);
}

std::vector<std::uint8_t> TSimDeviceState::Answer87(const TSimElement& e, std::uint8_t type) const {
    std::vector<std::uint8_t> answer{0x58, type, static_cast<std::uint8_t>(e.FId)};
    TSimTaggedValue value = TSimTaggedValue::Marker(254);
    auto own = e.F87.find(type);
    auto ownPlain = e.F87.find(type & 0x7F);
    if (own != e.F87.end())
        value = own->second;
    else if (ownPlain != e.F87.end())
        value = ownPlain->second;
    else {
        switch (type & 0x7F) {
        case 0x01:
            if (e.FLoopType)
                value = TSimTaggedValue::Integer(*e.FLoopType);
            break;
        case 0x12:
            if (e.FLoopTypeVersion)
                value = TSimTaggedValue::Integer(*e.FLoopTypeVersion);
            break;
        case 2:
        case 19:
            value = TSimTaggedValue::Bytes(e.FStates);
            break;
        case 6:
            if (!e.FRelayStates.empty())
                value = TSimTaggedValue::Bytes(e.FRelayStates);
            break;
        case 17:
            if (!e.FReaderStates.empty())
                value = TSimTaggedValue::Bytes(e.FReaderStates);
            break;
        default:
            break;
        }
    }
    auto bytes = value.Encode();
    answer.insert(answer.end(), bytes.begin(), bytes.end());
    return answer;
}

bool TSimDeviceState::TakeEvent(TSimJournalEntry& entry) {
    if (FJournal.empty())
        return false;
    entry = std::move(FJournal.front());
    FJournal.pop_front();
    ++FEventsConfirmed;
    return true;
}
