// What the worker does with an event answer once the receipt went out: the reading list
// check, the relay to the type-14 devices of the line, and the event notification.

#include "line/rssess.h"

using namespace LineFrames;

namespace {
constexpr std::uint16_t TypeRelayTarget = 14;
constexpr std::uint16_t TypeRelaySource = 15;
constexpr std::uint8_t RelayFrameLength = 15;

bool ReaderEventCode(int answerCode, int eventCode) {
    switch (eventCode) {
    case 26:
    case 28:
    case 29:
    case 32:
    case 34:
        return true;
    default:
        return answerCode == LC_EVENT_INITIATIVE && (eventCode == 4 || eventCode == 14);
    }
}
} // namespace

void TRSSession::HandleEventAnswer(const TStringBytes& answer) {
    const std::uint8_t addr = answer[1];
    const int answerCode = AnswerCode(answer);
    const int eventCode = answer[4];

    if (FReadingList.Count() > 0 && !NoAcknowledge.load()) {
        const int index = FReadingList.GetItemIndexOfAddress(
            TDeviceListForReading::PackAddress(getComPort(), addr, answer[5]), true);
        if (index >= 0 && ReaderEventCode(answerCode, eventCode)) {
            Notify(TReaderEventNotice{.Frame = answer, .Index = index});
        }
    }

    RelayEvent(answer);

    if (!NoAcknowledge.load()) {
        Notify(TEventNotice{.Frame = answer});
    }
}

// Events of type-15 devices are forwarded to every type-14 device of the line. The other
// relays (access events of type-16 devices, counted by RecountEvWalkDoor, 0 by default) are
// not sent by this engine.
void TRSSession::RelayEvent(const TStringBytes& answer) {
    const std::uint8_t source = answer[1];
    const std::uint8_t eventCode = answer[4];
    if (source == 0 || eventCode == LineTimeRequestCode) {
        return;
    }
    std::vector<std::uint8_t> targets;
    {
        std::lock_guard lock(PostCritSect);
        if (FTable.GetDeviceType(source) != TypeRelaySource) {
            return;
        }
        for (int a = 1; a <= 127; ++a) {
            if (a != source && FTable.fDeviceTypes[a] == TypeRelayTarget && FTable.IsPresent(a)) {
                targets.push_back(static_cast<std::uint8_t>(a));
            }
        }
    }
    if (targets.empty()) {
        return;
    }
    ++CounterRetranslateEvent;
    const TLineTime now = TLineTime::Now();
    for (std::uint8_t target : targets) {
        TStringBytes frame{target,
                           RelayFrameLength,
                           0,
                           LC_EVENT_RELAY,
                           CounterRetranslateEvent,
                           eventCode,
                           answer[5],
                           source,
                           0,
                           0,
                           0,
                           0,
                           now.Hour,
                           now.Minute,
                           now.Second};
        QueueOwnCommand(frame, false);
    }
}
