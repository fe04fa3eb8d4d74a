/*
 * Login keeps the credentials and asks for a salt; StartAuth, given the salt, hashes the password
 * and sends the login.
 */
#include "hub/HubAuth.h"

#include "hub/HubJsonText.h"
#include "hub/HubPassHash.h"
#include "support/LangDataModule.h"

std::int32_t THubAuth::Login(const std::string& login, const std::string& pass) {
    Flogin = login;
    Fpass = pass;
    // Returns -1 when no sender is bound.
    return SendStart ? SendStart() : -1;
}

std::string THubAuth::StartAuth(const std::string& salt) {
    const std::string hash = MakePassHash(Fpass, salt);
    if (hash.empty()) {
        // The hash could not be computed: the TLS library gives SHA-256.
        return TLangDataModule::GetInstance().GetTextOrDefault("hub_no_openssl");
    }
    if (SendLogin) {
        SendLogin(Flogin, JsonEscape(hash));
    }
    return {};
}
