#include "common/PcapngWriter.h"

#include <cstring>

namespace {

constexpr std::uint32_t SectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t InterfaceBlock = 1;
constexpr std::uint32_t EnhancedPacketBlock = 6;
constexpr std::uint32_t ByteOrderMagic = 0x1A2B3C4D;

constexpr std::uint16_t OptEnd = 0;
constexpr std::uint16_t OptComment = 1;
constexpr std::uint16_t ShbUserApplication = 4;
constexpr std::uint16_t IfName = 2;
constexpr std::uint16_t IfTsResolution = 9;
constexpr std::uint16_t EpbFlags = 2;
// Direction in bits 0-1 of the packet flags.
constexpr std::uint32_t FlagInbound = 1;
constexpr std::uint32_t FlagOutbound = 2;

template <class T> void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void Pad(std::string& out) {
    out.append((4 - out.size() % 4) % 4, '\0');
}

void PutOption(std::string& out, std::uint16_t code, const void* value, std::size_t size) {
    Put<std::uint16_t>(out, code);
    Put<std::uint16_t>(out, static_cast<std::uint16_t>(size));
    out.append(static_cast<const char*>(value), size);
    Pad(out);
}

void PutEnd(std::string& out) {
    Put<std::uint16_t>(out, OptEnd);
    Put<std::uint16_t>(out, 0);
}

} // namespace

TPcapngWriter::~TPcapngWriter() {
    Close();
}

bool TPcapngWriter::Open(const std::string& path, std::uint16_t linkType,
                         const std::string& application, const std::string& interfaceName) {
    Close();
    FFile = std::fopen(path.c_str(), "wb");
    if (FFile == nullptr) {
        return false;
    }
    FFailed = false;
    std::string shb;
    Put<std::uint32_t>(shb, ByteOrderMagic);
    Put<std::uint16_t>(shb, 1); // version 1.0
    Put<std::uint16_t>(shb, 0);
    Put<std::int64_t>(shb, -1); // section length not given
    PutOption(shb, ShbUserApplication, application.data(), application.size());
    PutEnd(shb);
    std::string idb;
    Put<std::uint16_t>(idb, linkType);
    Put<std::uint16_t>(idb, 0);
    Put<std::uint32_t>(idb, 0); // no snapshot limit
    PutOption(idb, IfName, interfaceName.data(), interfaceName.size());
    const std::uint8_t microseconds = 6;
    PutOption(idb, IfTsResolution, &microseconds, 1);
    PutEnd(idb);
    return WriteBlock(SectionHeaderBlock, shb) && WriteBlock(InterfaceBlock, idb);
}

bool TPcapngWriter::Write(std::int64_t wallUs, std::span<const std::uint8_t> bytes, bool inbound,
                          std::string_view comment) {
    if (FFile == nullptr) {
        return false;
    }
    const auto stamp = static_cast<std::uint64_t>(wallUs);
    std::string epb;
    Put<std::uint32_t>(epb, 0); // interface 0
    Put<std::uint32_t>(epb, static_cast<std::uint32_t>(stamp >> 32));
    Put<std::uint32_t>(epb, static_cast<std::uint32_t>(stamp));
    Put<std::uint32_t>(epb, static_cast<std::uint32_t>(bytes.size()));
    Put<std::uint32_t>(epb, static_cast<std::uint32_t>(bytes.size()));
    epb.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Pad(epb);
    if (!comment.empty()) {
        // An option's length field is 16 bits wide.
        comment = comment.substr(0, 0xFFFC);
        PutOption(epb, OptComment, comment.data(), comment.size());
    }
    const std::uint32_t flags = inbound ? FlagInbound : FlagOutbound;
    PutOption(epb, EpbFlags, &flags, sizeof flags);
    PutEnd(epb);
    return WriteBlock(EnhancedPacketBlock, epb);
}

bool TPcapngWriter::WriteBlock(std::uint32_t type, const std::string& body) {
    // Type, total length, body (a multiple of four bytes), total length again.
    const auto total = static_cast<std::uint32_t>(body.size() + 12);
    std::string block;
    block.reserve(total);
    Put(block, type);
    Put(block, total);
    block += body;
    Put(block, total);
    if (std::fwrite(block.data(), 1, block.size(), FFile) != block.size()) {
        FFailed = true;
    }
    return !FFailed;
}

bool TPcapngWriter::Flush() {
    return FFile != nullptr && std::fflush(FFile) == 0 && !FFailed;
}

void TPcapngWriter::Close() {
    if (FFile != nullptr) {
        std::fclose(FFile);
        FFile = nullptr;
    }
}
