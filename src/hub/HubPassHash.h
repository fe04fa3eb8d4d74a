#pragma once
// The hub login's password hash: SHA-256 over the salt bytes and the password in the
// Windows-1251 code page, in base64url. The hash proves the password once; it is a secret
// as good as the password for an offline guess, so it never goes into a log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// base64url (RFC 4648, section 5: "-" and "_" in place of "+" and "/"); "=" padding is
// written on output and accepted on input.
class TIdEncoderWEB {
public:
    static std::string Encode(const std::vector<std::uint8_t>& bytes);
};

class TIdDecoderWEB {
public:
    // Characters outside the alphabet are skipped; decoding stops at the first "=".
    static std::vector<std::uint8_t> Decode(std::string_view text);
};

// base64url of SHA-256 (salt bytes + password in 1251), 44 characters; empty when the
// digest cannot be computed.
std::string MakePassHash(std::string_view password, std::string_view salt);
