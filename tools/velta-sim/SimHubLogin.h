#pragma once
// The hub's login rule: "Auth.Session.start" hands out a salt (random bytes in base64url
// text); "Auth.Session.login" must carry the base64url text of SHA-256 over the salt bytes
// followed by the password in code page 1251.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// RFC 4648 section 5 alphabet, "=" padding on output, accepted (and not required) on input.
std::string SimBase64UrlEncode(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> SimBase64UrlDecode(const std::string& text);

std::string SimHubNewSalt(std::mt19937& random);
// The hash a client must send for this password (UTF-8) and salt text.
std::string SimHubPassHash(const std::string& password, const std::string& salt);
// A session token: random text of base64url letters.
std::string SimHubNewToken(std::mt19937& random);
