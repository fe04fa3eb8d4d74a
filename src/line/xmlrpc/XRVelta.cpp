/*
 * Presents the core's line as a serial port. CreateFile opens the TfrRPC session. WriteFile
 * unscrambles a request frame, sends it and blocks until the answer arrives or the wait runs out.
 * ReadFile then hands that answer out in pieces, rescrambled with the same mask and closed with a
 * CRC-8 checksum. The mask b, the receive buffer and its read position are the state a write
 * leaves for the reads after it.
 */
#include "line/xmlrpc/XRVelta.h"

#include "line/Crc8.h"
#include "line/xmlrpc/RpcLog.h"

#include <algorithm>
#include <cstring>

TXRVelta::TXRVelta(const TRemoteTransportArgs& args)
    : FArgs(args), frRPC(std::make_unique<TfrRPC>()) {}

TXRVelta::~TXRVelta() {
    ClosePortFileHandle();
}

void TXRVelta::ClosePortFileHandle() {
    frRPC->CloseXRSession();
}

bool TXRVelta::CreateFile() {
    fOneWriteStr = TStringBytes();
    fReceiveBuffer = TStringBytes();
    FReadPos = 0;
    b = 0;
    const TRemoteLineConfig& c = FArgs.Config;
    frRPC->SetDriverIP(c.CallbackHost, c.CallbackPort, c.CoreHost, c.CorePort);
    // The notice goes to the log and then on to the configured receiver, when there is one.
    frRPC->OnNotice = [this, notice = c.Notice](const std::string& text) {
        Log(text);
        if (notice) {
            notice(text);
        }
    };
    if (frRPC->InitXRSession() != 1) {
        Log("XML-RPC session not opened: " + frRPC->ErrMsg());
        return false;
    }
    // Set only after the session opens, because opening clears CurrentMAC; an empty MAC selects
    // the retranslator form, which is sent without a MAC.
    frRPC->CurrentMAC = c.MAC;
    frRPC->RetranslatorMode = c.MAC.empty();
    return true;
}

bool TXRVelta::WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    // While a packet still awaits its answer, nothing is sent and nothing is counted as written.
    if (frRPC->LineBusy()) {
        return true;
    }
    if (count < 5) {
        written = count;
        return true;
    }
    // Bytes 1..L only: the checksum is the core's business.
    const std::size_t length = std::min<std::size_t>(buffer[1], count);
    TStringBytes frame(std::span<const std::uint8_t>(buffer, length));
    b = 0;
    // A set high bit on the address marks a scrambled frame. With key low byte 0x5A and key byte
    // 0x13 the mask is 0x49; the address loses its high bit and bytes 4 to L are XORed with 0x49.
    if ((frame[1] & 0x80) != 0) {
        const std::uint8_t address = frame[1] & 0x7F;
        const std::uint16_t key = FArgs.KeyOf ? FArgs.KeyOf(address) : 0;
        b = static_cast<std::uint8_t>((key & 0xFF) ^ frame[3]);
        frame.set(1, address);
        for (std::size_t i = 4; i <= frame.Size(); ++i) {
            frame.set(i, frame[i] ^ b);
        }
    }
    fOneWriteStr = frame;
    fReceiveBuffer = TStringBytes();
    FReadPos = 0;
    const bool answered = frRPC->SendRmtCmd(frame);
    // A packet the core took but nobody answered is a missed answer, not a broken port.
    if (answered || frRPC->LastPacketSent()) {
        written = count;
    }
    return written == count;
}

bool TXRVelta::ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) {
    read = 0;
    if (FReadPos >= fReceiveBuffer.Size()) {
        // With no answer yet, the call succeeds with nothing read, so the caller polls again.
        if (!frRPC->Buf()) {
            return true;
        }
        TStringBytes answer = frRPC->TakeStrBuf();
        if (b != 0) {
            // Only bytes 3 onward, code and data, are masked again; address and L stay in clear.
            for (std::size_t i = 3; i <= answer.Size(); ++i) {
                answer.set(i, answer[i] ^ b);
            }
        }
        // The checksum is appended only while the frame has room for one more byte.
        if (answer.Size() < TStringBytes::MaxSize) {
            answer += Crc8::Compute(answer, answer.Size());
        }
        fReceiveBuffer = answer;
        FReadPos = 0;
    }
    const std::size_t left = fReceiveBuffer.Size() - FReadPos;
    read = std::min(wanted, left);
    std::memcpy(buffer, fReceiveBuffer.data() + FReadPos, read);
    FReadPos += read;
    return true;
}

bool TXRVelta::ClearCommError(TCommStatus& status) {
    status = TCommStatus();
    return true;
}

std::unique_ptr<TCommVeltaAbstract> MakeXRVelta(const TRemoteTransportArgs& args) {
    return std::make_unique<TXRVelta>(args);
}
