/*
 * Builds and reads the hex-coded device packets. Requests are wrapped in a four-byte header
 * (length, type, number low, number high), and in retranslator form also in a device address and
 * five zero bytes. Answers are checked against their length byte and turned back into a line
 * frame. The hex helpers convert between those bytes and the text the core carries, and
 * ValidClient parses host and port out of a subscriber text. No function keeps state between
 * calls.
 */
#include "line/xmlrpc/RpcPacket.h"

#include <cctype>

namespace RpcPacket {

namespace {

int HexDigit(char c) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= '0' && lower <= '9') {
        return lower - '0';
    }
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

std::vector<std::uint8_t> Header(std::size_t length, std::uint8_t type, std::uint16_t number) {
    // The length byte counts the whole packet, header included; the number goes low byte first, so
    // number 0x1234 gives 34 12.
    return {static_cast<std::uint8_t>(length), type, static_cast<std::uint8_t>(number & 0xFF),
            static_cast<std::uint8_t>(number >> 8)};
}

std::string Trimmed(std::string_view text) {
    // Drops every whitespace character, inside the text as well as at its ends.
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::vector<std::uint8_t> FromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // A lone last character is ignored: "0a1" gives the one byte 0x0A, and "0AZZ01" stops at ZZ
    // and also gives only 0x0A.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::vector<std::uint8_t> BuildNormal(const std::vector<std::uint8_t>& body, std::uint16_t number) {
    // The length byte counts the four header bytes too, so a body may hold at most 251 bytes.
    if (body.size() + 4 > 255) {
        return {};
    }
    std::vector<std::uint8_t> packet = Header(body.size() + 4, 3, number);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

std::vector<std::uint8_t> BuildRequest(const TStringBytes& frame, std::uint16_t number,
                                       bool retranslator) {
    if (frame.Size() < 4) {
        return {};
    }
    const std::vector<std::uint8_t> all = frame.AsBytes();
    // Skips address, L and key: frame 05 06 00 10 20 30 with number 1 gives the normal packet 07
    // 03 01 00 10 20 30.
    const std::vector<std::uint8_t> body(all.begin() + 3, all.end());
    if (!retranslator) {
        return BuildNormal(body, number);
    }
    // The address and the five zeros take six more bytes, which leaves room for a body of at most
    // 245 bytes.
    if (body.size() + 10 > 255) {
        return {};
    }
    std::vector<std::uint8_t> packet = Header(body.size() + 10, 7, number);
    packet.push_back(static_cast<std::uint8_t>(frame[1] & 0x7F));
    packet.insert(packet.end(), 5, 0);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

std::optional<TAnswer> DecodeAnswer(const std::vector<std::uint8_t>& packet) {
    if (packet.size() < 4) {
        return std::nullopt;
    }
    TAnswer answer;
    answer.Type = packet[1];
    answer.Number = static_cast<std::uint16_t>(packet[2] | (packet[3] << 8));
    std::size_t from;
    if (answer.Type == 3 || answer.Type == 4) {
        from = 4;
    } else if (answer.Type == 7 || answer.Type == 8) {
        from = 10;
    } else {
        return std::nullopt;
    }
    // Checked whole: a packet that lost bytes on the way (shorter than its length byte) or
    // that is shorter than its form would pass a cut answer for the device's own. Bytes
    // beyond the length byte are not part of the packet.
    const std::size_t n = packet[0];
    if (n < from || n > packet.size()) {
        return std::nullopt;
    }
    if (n > from) {
        TStringBytes frame;
        // The rebuilt L counts the address and L bytes themselves: normal packet 06 04 01 00 00 07
        // has n 6 and gives frame 01 04 00 07. When n equals the header size, Frame stays empty.
        frame += from == 4 ? std::uint8_t{1} : packet[4];
        frame += static_cast<std::uint8_t>(n - from + 2);
        for (std::size_t i = from; i < n; ++i) {
            frame += packet[i];
        }
        answer.Frame = frame;
    }
    return answer;
}

std::optional<std::string> DeviceVersionReport(const std::vector<std::uint8_t>& packet) {
    const auto answer = DecodeAnswer(packet);
    // packet[4] is the code byte of the normal form; at least 7 bytes are needed for code, type
    // and version.
    if (!answer || answer->Type != 4 || packet[0] < 7 || packet[4] != 0) {
        return std::nullopt;
    }
    const std::size_t n = packet[0];
    // Packet 08 04 02 00 00 05 01 02 gives type 5 and version 1 + 256 * 2, so "5 513".
    const int version = n > 7 ? packet[6] + 256 * packet[7] : packet[6];
    return std::to_string(packet[5]) + " " + std::to_string(version);
}

bool ValidClient(std::string_view subscriber, std::string_view subscriberName,
                 std::string_view clientHost, int clientPort) {
    if (subscriber.size() <= 6) {
        return false;
    }
    std::string_view inner = subscriber;
    // Whatever follows the last ")" is cut first, then whatever comes before the last "(" in what
    // is left.
    const auto close = subscriber.rfind(')');
    if (close != std::string_view::npos) {
        inner = subscriber.substr(0, close);
    }
    const auto open = inner.rfind('(');
    if (open != std::string_view::npos) {
        inner = inner.substr(open + 1);
    }
    const auto colon = inner.find(':');
    const std::string host = Trimmed(inner.substr(0, colon));
    int port = 0;
    if (colon != std::string_view::npos) {
        const std::string digits = Trimmed(inner.substr(colon + 1));
        try {
            std::size_t used = 0;
            // A port is taken only when all its characters parse: "8080x" leaves one unused and
            // gives 0, as does a text with no colon.
            port = std::stoi(digits, &used);
            if (used != digits.size()) {
                port = 0;
            }
        } catch (const std::exception&) {
            port = 0;
        }
    }
    return subscriber.find(subscriberName) != std::string_view::npos && host == clientHost &&
           port == clientPort;
}

} // namespace RpcPacket
