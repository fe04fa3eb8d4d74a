#pragma once
// The notification receiver of a line session: a plain object bound to the main thread.
// The worker hands it a call and waits until the main thread has run it (or until the
// session stops, so that a worker never blocks a shutdown that waits for it). Calls pass
// through a queue under our own lock and the main thread is woken through an eventfd, so
// no Qt object is made or touched on the worker's side.

#include "line/SessionNotices.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class TRSSFORM;

using TCOMReceiver = std::function<void(TRSSFORM* sender, const TRSNotice& notice)>;

// One synchronous notification. The notice lives in the call, so a worker that gives up
// waiting leaves nothing dangling.
struct TBlockingCall {
    TRSNotice Notice;
    std::mutex M;
    std::condition_variable Cv;
    bool Done = false;
    bool Abandoned = false;
};

class TRSSFORM : public QObject {
    Q_OBJECT
public:
    explicit TRSSFORM(QObject* parent = nullptr);
    ~TRSSFORM() override;

    void SetReceiver(TCOMReceiver receiver) { FCOMReceiver = std::move(receiver); }

    // Main thread: deliver a notice now.
    void Dispatch(const TRSNotice& notice);
    // Worker side: queue the call on the form's thread; the caller then waits on the call.
    void Post(const std::shared_ptr<TBlockingCall>& call);
    bool OnOwnThread() const;

private:
    void DrainCalls();

    TCOMReceiver FCOMReceiver;
    int FWakeFd = -1;
    std::mutex FQueueLock;
    std::deque<std::shared_ptr<TBlockingCall>> FQueue;
};
