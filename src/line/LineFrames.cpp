#include "line/LineFrames.h"

#include "line/Crc8.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace LineFrames {

namespace {

TStringBytes ShortRequest(std::uint8_t address, std::uint8_t command, std::uint8_t d1,
                          std::uint8_t d2) {
    return TStringBytes{address, 6, 0, command, d1, d2};
}

std::mt19937& Generator() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

TLineTime TLineTime::Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    TLineTime t;
    t.Hour = static_cast<std::uint8_t>(local.tm_hour);
    t.Minute = static_cast<std::uint8_t>(local.tm_min);
    t.Second = static_cast<std::uint8_t>(local.tm_sec);
    t.Day = static_cast<std::uint8_t>(local.tm_mday);
    t.Month = static_cast<std::uint8_t>(local.tm_mon + 1);
    t.Year = local.tm_year + 1900;
    return t;
}

TStringBytes BuildRequest(std::uint8_t address, const TStringBytes& commandPart) {
    TStringBytes frame{address, static_cast<std::uint8_t>(commandPart.Size() + 3), 0};
    frame += commandPart;
    return frame;
}

TStringBytes PollRequest(std::uint8_t a) {
    return ShortRequest(a, LC_POLL, 0, 1);
}
TStringBytes ReceiptRequest(std::uint8_t a) {
    return ShortRequest(a, LC_RECEIPT, 0, 1);
}
TStringBytes TypeQueryRequest(std::uint8_t a) {
    return ShortRequest(a, LC_TYPE_QUERY, 0, 0);
}
TStringBytes LoaderQueryRequest(std::uint8_t a) {
    return ShortRequest(a, LC_LOADER_QUERY, 0, 0);
}
TStringBytes SetKeyRequest(std::uint8_t a, std::uint8_t k) {
    return ShortRequest(a, LC_SET_KEY, k, k);
}
TStringBytes ReadLoopRequest(std::uint8_t a, std::uint8_t z) {
    return ShortRequest(a, LC_READ_LOOP, z, 0);
}

TStringBytes SetTimeRequest(std::uint8_t a, const TLineTime& t) {
    return TStringBytes{
        a,        10,       0,     LC_SET_TIME, t.Hour,
        t.Minute, t.Second, t.Day, t.Month,     static_cast<std::uint8_t>(t.Year - 2000)};
}

std::uint8_t RequestCommand(const TStringBytes& request) {
    return request.Size() >= 4 ? request[4] : 0;
}

void RebuildSetTime(TStringBytes& request, const TLineTime& t) {
    if (RequestCommand(request) != LC_SET_TIME) {
        return;
    }
    request = TStringBytes{
        request[1], request[2], 10,    LC_SET_TIME, t.Hour,
        t.Minute,   t.Second,   t.Day, t.Month,     static_cast<std::uint8_t>(t.Year - 2000)};
}

void CryptString(TStringBytes& request, const TSessionKeys& keys, bool codeSession,
                 std::uint8_t keyByte) {
    if (request.Size() <= 4 || !codeSession) {
        return;
    }
    std::uint8_t address = PlainAddress(request[1]);
    if (address == 0 || keys.Get(address) == 0) {
        return;
    }
    request.set(1, request[1] | ScrambledBit);
    if (request[3] == 0) {
        request.set(3, keyByte);
    }
}

std::uint8_t ScrambleMask(const TStringBytes& request, const TSessionKeys& keys) {
    if (request.Size() < 3 || request[3] == 0 || (request[1] & ScrambledBit) == 0) {
        return 0;
    }
    return keys.KeyByte(request[1]) ^ request[3];
}

TSealedRequest SealRequest(const TStringBytes& request, const TSessionKeys& keys) {
    TSealedRequest sealed;
    const std::size_t size = request.Size();
    if (size < 4 || size > TStringBytes::MaxSize - 1) {
        return sealed;
    }
    TStringBytes wire = request;
    const std::uint8_t command = wire[4];
    if ((wire[1] & ScrambledBit) && keys.Get(wire[1]) == 0 && command != LC_SET_KEY) {
        wire.set(1, PlainAddress(wire[1]));
    }
    const std::uint8_t mask = ScrambleMask(wire, keys);
    for (std::size_t i = 4; i <= size; ++i) {
        wire.set(i, wire[i] ^ mask);
    }
    wire += Crc8::Compute(wire, size);
    sealed.Wire = wire;
    sealed.Info.Address = PlainAddress(wire[1]);
    sealed.Info.Command = command;
    sealed.Info.Mask = mask;
    sealed.Info.Length = wire[2];
    return sealed;
}

TAnswerCheck CheckAnswer(std::span<const std::uint8_t> received, const TRequestInfo& request) {
    TAnswerCheck check;
    const std::size_t count = received.size();
    // A 256-byte answer is legal on the wire but cannot be kept whole with its checksum.
    if (count < MinAnswerSize || count > TStringBytes::MaxSize ||
        count != static_cast<std::size_t>(received[1]) + 1) {
        check.Result = AC_LENGTH;
        return check;
    }
    const std::size_t length = received[1];
    check.ComputedCrc = Crc8::Compute(received.first(length));
    if (check.ComputedCrc != received[length]) {
        check.Result = AC_CRC;
        return check;
    }
    TStringBytes answer(received);
    answer.set(1, PlainAddress(answer[1]));
    for (std::size_t i = 3; i <= count; ++i) {
        answer.set(i, answer[i] ^ request.Mask);
    }
    check.Address = answer[1];
    check.Answer = answer;
    if (answer.Size() < MinAnswerSize) {
        check.Result = AC_SHORT;
        return check;
    }
    if (request.Command != LC_ANY_SENDER && request.Address != 0 &&
        check.Address != request.Address) {
        check.Result = AC_ADDRESS;
        return check;
    }
    if (!CommandTable::IsAnswerAllowed(request.Command, answer[3])) {
        check.Result = AC_CODE;
        return check;
    }
    check.Result = AC_OK;
    return check;
}

std::string RejectionText(const TAnswerCheck& check, std::string_view stamp) {
    std::string s(stamp);
    switch (check.Result) {
    case AC_CRC:
        return s + ":error crc:" + std::to_string(check.ComputedCrc);
    case AC_ADDRESS:
        return s + ":error answ address:" + std::to_string(check.Address);
    case AC_CODE:
        return s + ":error to";
    default:
        return {};
    }
}

int AnswerCode(const TStringBytes& answer) {
    return answer.Size() >= 3 ? answer[3] : -1;
}

TStringBytes AnswerPayload(const TStringBytes& answer) {
    TStringBytes payload;
    if (answer.Size() >= 4) {
        payload = TStringBytes(std::span<const std::uint8_t>(answer.data() + 2, answer.Size() - 3));
    }
    return payload;
}

TAfterAnswer AfterAnswer(const TStringBytes& answer, bool noConfirmation, bool noAcknowledge,
                         int confirmationMs, int startTimeOutMs) {
    TAfterAnswer after;
    const int code = AnswerCode(answer);
    after.IsEvent = code >= 0 && CommandTable::IsEventAnswer(static_cast<std::uint8_t>(code));
    if (after.IsEvent) {
        after.PauseMs = confirmationMs;
        after.SendReceipt = !noConfirmation && !noAcknowledge;
    } else {
        after.PauseMs = startTimeOutMs;
    }
    after.QueueSetTime = (code == LC_EVENT || code == LC_EVENT_12) && answer.Size() >= 4 &&
                         answer[4] == LineTimeRequestCode;
    return after;
}

int BroadcastPauseMs(const TStringBytes& request, int startTimeOutMs, int pauseTotalCommandMs) {
    int pause = request[2] + startTimeOutMs;
    if (pauseTotalCommandMs > 0) {
        pause += pauseTotalCommandMs;
    }
    return pause;
}

TDeviceIdent ParseTypeAnswer(const TStringBytes& answer) {
    TDeviceIdent ident;
    if (answer.Size() < MinAnswerSize || answer[3] != LC_TYPE_ANSWER) {
        return ident;
    }
    ident.Valid = true;
    ident.Type = answer[4];
    ident.Version =
        answer.Size() < 7 ? answer[5] : static_cast<std::uint16_t>(answer[6] * 256 + answer[5]);
    return ident;
}

TDeviceIdent ParseLoaderAnswer(const TStringBytes& answer) {
    TDeviceIdent ident;
    if (answer.Size() < MinAnswerSize || answer[3] != LC_LOADER_ANSWER) {
        return ident;
    }
    ident.Valid = true;
    ident.Type = answer[4];
    ident.Version = answer[5];
    ident.InLoader = true;
    return ident;
}

bool IsKeyConfirmed(const TStringBytes& answer, std::uint8_t key) {
    return answer.Size() >= 4 && answer[3] == LC_KEY_CONFIRM && answer[4] == key;
}

std::uint8_t RandomKeyByte() {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 254)(Generator()));
}

std::uint8_t RandomSessionKey() {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 250)(Generator()));
}

} // namespace LineFrames
