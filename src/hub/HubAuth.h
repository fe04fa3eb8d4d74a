#pragma once
// THubAuth: the login service of a hub connection. Login asks for a salt; the adapter
// hands the salt to StartAuth, which sends the login with the password hash.

#include <cstdint>
#include <functional>
#include <string>

class THubAuth {
public:
    // Bound by the adapter to the transport.
    using TSendLogin =
        std::function<std::int32_t(const std::string& login, const std::string& hash)>;
    using TSendStart = std::function<std::int32_t()>;

    TSendStart SendStart; // "Auth.Session.start"
    TSendLogin SendLogin; // "Auth.Session.login" [login, hash]

    // Keeps login and password and asks for a salt; the request id.
    std::int32_t Login(const std::string& login, const std::string& pass);
    // Sends the login with the hash of the kept password and this salt. The error text, or
    // empty when the login went out.
    std::string StartAuth(const std::string& salt);

    const std::string& AuthToken() const { return FAuthToken; }
    void SetAuthToken(std::string token) { FAuthToken = std::move(token); }
    const std::string& LoginName() const { return Flogin; }

private:
    std::string FAuthToken;
    std::string Flogin;
    std::string Fpass;
};
