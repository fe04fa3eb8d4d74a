#pragma once
// The HTTP proxy a hub's WebSocket goes through, the same for the connection test and the
// working connection.

class QWebSocket;
class THubConnecOptions;

// Through proxy when it is enabled, else straight to the hub (never the system's proxy).
void UseHubProxy(QWebSocket& socket, const THubConnecOptions& proxy);
