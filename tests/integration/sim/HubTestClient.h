#pragma once
// The client side of the hub's wire for the simulator's tests, written from the wire
// format alone: JSON-RPC 2.0 requests over a QWebSocket, every message one JSON text and a
// line feed, cut out of the frames as they come (a message may span frames, a frame may
// hold several). Runs on the test's event loop (PumpUntil).

#include <QWebSocket>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The "code" of an answer's "error"; 0 for an answer with a result.
inline int HubErrorCode(const nlohmann::json& answer) {
    if (!answer.contains("error"))
        return 0;
    return answer["error"].value("code", -1);
}

class THubTestClient {
public:
    using json = nlohmann::json;

    THubTestClient();

    // For wss: the hub's certificate is accepted when its MD5 fingerprint (AB:CD:...) is
    // `trustedMd5`, refused otherwise.
    bool Open(const std::string& url, const std::string& trustedMd5 = {},
              std::chrono::milliseconds wait = 10s);
    bool IsOpen() const;
    bool WaitClosed(std::chrono::milliseconds wait = 5s);

    // Sends one request; returns its id.
    int Send(const std::string& method, json params = json::array());
    // The answer to request `id` (with "result" or "error"), or nothing after `wait`.
    std::optional<json> WaitAnswer(int id, std::chrono::milliseconds wait = 5s);
    // Send + WaitAnswer; an empty object when nothing came.
    json Call(const std::string& method, json params = json::array(),
              std::chrono::milliseconds wait = 5s);
    // The next notification of this method not yet taken, or nothing after `wait`.
    std::optional<json> WaitNotification(const std::string& method,
                                         std::chrono::milliseconds wait = 5s);
    // "Auth.Session.start", then "Auth.Session.login" with the hash of the salt and the
    // password; the login's answer.
    json Login(const std::string& login, const std::string& password);
    // Sends text as one frame as it stands.
    void SendFrame(const std::string& text);

    // What arrived: frames as received, messages cut from them, lines that were not JSON.
    std::vector<std::string> FFrames;
    std::vector<json> FMessages;
    std::vector<std::string> FNotJson;
    std::string FPeerFingerprint; // MD5 of the certificate the hub presented

    static std::string PassHash(const std::string& password, const std::string& salt);

private:
    void Received(const QString& frame);

    QWebSocket FSocket;
    std::string FBuffer;
    int FNextId = 0;
    std::set<std::size_t> FTaken; // indexes of notifications handed out
    std::string FTrusted;
};
