/*
 * Points a hub WebSocket at an HTTP proxy built from the connection options, or explicitly at no
 * proxy, so system proxy settings never apply.
 */
#include "hub/HubSocketProxy.h"

#include "hub/HubConnecOptions.h"

#include <QNetworkProxy>
#include <QWebSocket>

void UseHubProxy(QWebSocket& socket, const THubConnecOptions& proxy) {
    if (proxy.FEnabled) {
        // Host, user name and password are handed over as UTF-8 converted strings.
        socket.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(proxy.FHost),
                                      proxy.FPort, QString::fromStdString(proxy.FUsername),
                                      QString::fromStdString(proxy.FPassword)));
    } else {
        socket.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
}
