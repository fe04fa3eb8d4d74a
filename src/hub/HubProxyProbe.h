#pragma once
// Asks an HTTP proxy once more, by hand, why it refused a tunnel. Qt reports a refusal it
// does not expect (a proxy that answers wrong credentials with 401 instead of 407) only
// as "Error communicating with HTTP proxy"; the proxy's own status line tells a refused
// login from a broken proxy. The probe sends the same CONNECT with the same credentials
// and hands over the status line (empty when none came within the time-out).

#include "hub/HubConnecOptions.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <string>

class THubProxyProbe : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(const std::string& statusLine)>;

    THubProxyProbe(const THubConnecOptions& proxy, const std::string& host, int port, TDone done,
                   QObject* parent = nullptr);

    // The HTTP status code of a status line ("HTTP/1.0 401 Unauthorized" -> 401), 0 when
    // it is none.
    static int StatusCodeOf(const std::string& statusLine);

private:
    void Finish(const std::string& statusLine);

    QTcpSocket FSocket;
    QTimer FTimer;
    std::string FReply;
    TDone FDone;
};
