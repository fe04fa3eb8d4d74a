/*
 * Opens a direct TCP connection to the proxy, sends a hand-written CONNECT with Basic credentials
 * once connected, and gathers the reply until its first line ends. A socket error, the timer and a
 * complete reply all end in Finish, which passes the status line, or an empty one, to the
 * callback.
 */
#include "hub/HubProxyProbe.h"

#include <QByteArray>
#include <QNetworkProxy>

namespace {

constexpr int ProbeTimeOutMs = 5000;
constexpr std::size_t MaxStatusLine = 512;

} // namespace

THubProxyProbe::THubProxyProbe(const THubConnecOptions& proxy, const std::string& host, int port,
                               TDone done, QObject* parent)
    : QObject(parent), FDone(std::move(done)) {
    // The probe must reach the proxy itself, not go through any application-wide proxy setting.
    FSocket.setProxy(QNetworkProxy::NoProxy);
    const QByteArray request =
        QByteArray("CONNECT ") + QByteArray::fromStdString(host) + ":" + QByteArray::number(port) +
        " HTTP/1.1\r\nHost: " + QByteArray::fromStdString(host) + ":" + QByteArray::number(port) +
        "\r\nProxy-Authorization: Basic " +
        QByteArray::fromStdString(proxy.FUsername + ":" + proxy.FPassword).toBase64() + "\r\n\r\n";
    connect(&FSocket, &QTcpSocket::connected, this, [this, request] { FSocket.write(request); });
    connect(&FSocket, &QTcpSocket::readyRead, this, [this] {
        FReply += FSocket.readAll().toStdString();
        const std::size_t end = FReply.find("\r\n");
        if (end != std::string::npos) {
            Finish(FReply.substr(0, end));
        } else if (FReply.size() > MaxStatusLine) {
            Finish(std::string());
        }
    });
    connect(&FSocket, &QTcpSocket::errorOccurred, this, [this] { Finish(std::string()); });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Finish(std::string()); });
    FTimer.start(ProbeTimeOutMs);
    FSocket.connectToHost(QString::fromStdString(proxy.FHost), proxy.FPort);
}

void THubProxyProbe::Finish(const std::string& statusLine) {
    // An emptied callback marks a finished probe, so a signal arriving after the first outcome
    // does nothing.
    if (!FDone) {
        return;
    }
    FTimer.stop();
    // Disconnecting before abort keeps any signal the abort raises from reaching the handlers.
    QObject::disconnect(&FSocket, nullptr, this, nullptr);
    FSocket.abort();
    // The callback is moved into a local first, so nothing of the probe is touched after it runs.
    TDone done = std::move(FDone);
    FDone = nullptr;
    done(statusLine);
}

int THubProxyProbe::StatusCodeOf(const std::string& statusLine) {
    // Only the three digits after the first space count: "HTTP/1.1 407 Proxy Authentication
    // Required" gives 407, while a line not starting with "HTTP/" or too short gives 0.
    if (statusLine.rfind("HTTP/", 0) != 0) {
        return 0;
    }
    const std::size_t space = statusLine.find(' ');
    if (space == std::string::npos || space + 4 > statusLine.size()) {
        return 0;
    }
    int code = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') {
            return 0;
        }
        code = code * 10 + (statusLine[i] - '0');
    }
    return code;
}
