#pragma once
// Bringing a lost hub back: after a loss, and after every attempt that did not end in a
// login, the next attempt follows after a pause that starts at one second and doubles up
// to thirty, until the hub is back or the program lets the hub go. Why the last attempt
// was refused (the hub unreachable, its certificate not trusted, the login refused) is
// kept for the program to tell.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The pauses between attempts: First, doubled after each failed attempt up to Last.
class THubReconnectSchedule {
public:
    static constexpr std::chrono::milliseconds DefaultFirst{1000};
    static constexpr std::chrono::milliseconds DefaultLast{30000};

    explicit THubReconnectSchedule(std::chrono::milliseconds first = DefaultFirst,
                                   std::chrono::milliseconds last = DefaultLast);
    // The pause before the next attempt; the one after it is longer (up to Last).
    std::chrono::milliseconds Next();
    // The hub is back: the next loss starts again at First.
    void Reset() { FNext = FFirst; }

private:
    std::chrono::milliseconds FFirst;
    std::chrono::milliseconds FLast;
    std::chrono::milliseconds FNext;
};

enum EHubRefusal : std::uint8_t {
    hrNone,        // no attempt failed since the hub was last up
    hrUnreachable, // the connection did not open (Text: the socket's or the resolver's reason)
    hrCertificate, // the hub's certificate is not trusted (Text: why; Fingerprint, Certificate)
    hrLogin,       // the hub refused the login (Text: the hub's answer)
};

struct THubRefusal {
    EHubRefusal Kind = hrNone;
    std::string Text;
    std::string Fingerprint;               // MD5 of the certificate refused
    std::vector<std::uint8_t> Certificate; // its DER bytes
};

class THubReconnect : public QObject {
    Q_OBJECT
public:
    // attempt: opens the connection once more; its outcome comes back through Up or Failed.
    explicit THubReconnect(std::function<void()> attempt, QObject* parent = nullptr);

    // Tests shorten the pauses; the reconnection itself stays real.
    void SetSchedule(THubReconnectSchedule schedule) { FSchedule = schedule; }
    // Attempts are made from now on (the program wants the hub), or no more.
    void SetWanted(bool wanted);
    bool Wanted() const { return FWanted; }
    // The link is lost, or an attempt failed: the next attempt after the next pause. An
    // attempt already waiting keeps its time.
    void Failed();
    // The hub is back (logged in): no attempt waits, the pauses start again at the first.
    void Up();
    // An attempt at once, the pauses starting again at the first.
    void Now();
    bool Waiting() const { return FTimer.isActive(); }

    // Told before each pause starts, with its length.
    std::function<void(std::chrono::milliseconds pause)> OnPause;

private:
    std::function<void()> FAttempt;
    THubReconnectSchedule FSchedule;
    QTimer FTimer;
    bool FWanted = false;
};
