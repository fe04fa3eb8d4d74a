#include "support/TinyProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

std::uint16_t FreeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool Listening(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

TTinyProxy::TTinyProxy(const std::string& user, const std::string& password,
                       std::uint16_t connectPort) {
    const std::string program = "/usr/bin/tinyproxy";
    if (!std::ifstream(program).good()) {
        return;
    }
    FPort = FreeLoopbackPort();
    const std::string config = FFolder.File("tinyproxy.conf");
    std::ofstream(config) << "Port " << FPort << "\n"
                          << "Listen 127.0.0.1\n"
                          << "Timeout 30\n"
                          << "MaxClients 20\n"
                          << "Allow 127.0.0.1\n"
                          << "BasicAuth " << user << " " << password << "\n"
                          << "ConnectPort " << connectPort << "\n"
                          << "LogFile \"" << FFolder.File("tinyproxy.log") << "\"\n"
                          << "LogLevel Info\n";
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QString::fromStdString(program), {"-d", "-c", QString::fromStdString(config)});
    if (!FProcess.waitForStarted(5000)) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (FProcess.state() != QProcess::Running) {
            return;
        }
        if (Listening(FPort)) {
            FRunning = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TTinyProxy::~TTinyProxy() {
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(3000)) {
            FProcess.kill();
            FProcess.waitForFinished(3000);
        }
    }
}

std::string TTinyProxy::Log() const {
    std::ifstream in(FFolder.File("tinyproxy.log"));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
