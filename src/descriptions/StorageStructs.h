#pragma once
// The in-memory tables of the storage file: per device type and firmware version the
// element descriptors, per parameter table and block the parameter rows, and the lookups
// the builders and the dynamic loop make.

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Decoder class of a parameter row.
enum EElementParamType : std::uint8_t {
    EPT_25 = 0,
    EPT_27 = 1,
    EPT_57 = 2,
    EPT_71 = 3,
    EPT_87 = 4,
};

// Command level of a dynamic loop (for a static element: the block version it asks for).
// A level is kept as the storage file gives it: a loop of any other level asks for its type
// with the 0x39 command and names the block version with its level.
enum ECMDType : std::int32_t {
    CT_NotSupported = 0,
    CT_2x = 1,
    CT_5x = 2,
    CT_8x = 3,
    CT_8xV = 4,
};

struct TElementDescriptor {
    std::uint32_t ID = 0;
    std::string NameSilangID;
    // As the file gives it; only 3, 8, 9, 30 and 2045 make an element.
    std::int32_t ElementType = 0;
    std::int32_t ParamSetID = 0;
    ECMDType MaxCmdLevel = CT_NotSupported;
};

struct TParamDescriptor {
    std::string NameSilangID;
    // As the file gives it; only EPT_25..EPT_87 have a decoder.
    std::int32_t ElementParamType = EPT_25;
    // The command parameters; empty and ElementParamsAreBytes false when the file gives
    // a number outside 0..255 among them.
    std::vector<std::uint8_t> ElementParams;
    bool ElementParamsAreBytes = true;
    bool IsDefault = false;
};

class TElementBlock {
public:
    std::uint32_t FID = 0;
    std::string FName;
    std::map<std::uint32_t, std::vector<TParamDescriptor>> FParamVersion;
};

class TStorageInternalTable {
public:
    std::uint32_t FID = 0;
    std::map<std::uint32_t, std::unique_ptr<TElementBlock>> FTypeElementMap;
};

class TStorageInternalDevice {
public:
    std::uint32_t FID = 0;
    std::map<std::uint32_t, std::vector<TElementDescriptor>> FVersionMap;
};

class TStorage {
public:
    TStorage() = default;
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    static TStorage& GetInstance();

    // Reads the inflated JSON document. False for malformed JSON, a missing or mistyped key,
    // a negative id or version and a repeated id or version; tables and devices added
    // before the failure stay. Numbers the decoders do not know (element types, row kinds,
    // command parameters, levels) are kept as the file gives them and fail where used.
    bool LoadFromStream(std::istream& stream);
    bool LoadFromText(std::string_view document);
    void Clear();

    bool IsSupportedDevice(std::int32_t deviceType) const;
    // The lists below are the storage's own: valid until it is cleared or loaded again.
    const std::vector<TElementDescriptor>& GetElementList(std::int32_t deviceType,
                                                          std::int32_t deviceVersion) const;
    bool ContainsParam(std::int32_t paramTable, std::int32_t paramID) const;
    // Raises EAssertionFailed (StorageStructs, 518) when the block has no version that fits.
    const std::vector<TParamDescriptor>& GetParamList(std::int32_t paramTable, std::int32_t paramID,
                                                      std::int32_t paramVersion) const;
    const std::string& GetParamNameID(std::int32_t paramTable, std::int32_t paramID) const;

    // Line-broken, indented form of a compact JSON text, lines ended by CR LF.
    static std::string FormatJSON(std::string_view aJSON, int aIndent);

    const std::map<std::uint32_t, std::unique_ptr<TStorageInternalDevice>>& Devices() const {
        return FDeviceList;
    }
    const std::map<std::uint32_t, std::unique_ptr<TStorageInternalTable>>& Tables() const {
        return FParamList;
    }

private:
    const TElementBlock* FindBlock(std::int32_t paramTable, std::int32_t paramID) const;

    std::map<std::uint32_t, std::unique_ptr<TStorageInternalDevice>> FDeviceList;
    std::map<std::uint32_t, std::unique_ptr<TStorageInternalTable>> FParamList;
};
