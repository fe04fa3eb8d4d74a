#pragma once
// A real HTTP proxy for tests: Debian's tinyproxy, started on a free loopback port with a
// generated configuration (basic authentication with one user, clients from 127.0.0.1
// only, CONNECT to the given port only), stopped when the object goes.

#include "support/TempFolder.h"

#include <QProcess>
#include <cstdint>
#include <string>

class TTinyProxy {
public:
    TTinyProxy(const std::string& user, const std::string& password, std::uint16_t connectPort);
    ~TTinyProxy();
    TTinyProxy(const TTinyProxy&) = delete;
    TTinyProxy& operator=(const TTinyProxy&) = delete;

    // False when tinyproxy is not installed or did not start listening.
    bool Running() const { return FRunning; }
    std::uint16_t Port() const { return FPort; }
    std::string Log() const;

private:
    TTempFolder FFolder;
    QProcess FProcess;
    std::uint16_t FPort = 0;
    bool FRunning = false;
};
