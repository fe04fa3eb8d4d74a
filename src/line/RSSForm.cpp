#include "line/RSSForm.h"

#include <QSocketNotifier>
#include <QThread>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

TRSSFORM::TRSSFORM(QObject* parent) : QObject(parent) {
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd >= 0) {
        auto* notifier = new QSocketNotifier(FWakeFd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { DrainCalls(); });
    }
}

TRSSFORM::~TRSSFORM() {
    if (FWakeFd >= 0) {
        ::close(FWakeFd);
    }
}

void TRSSFORM::Dispatch(const TRSNotice& notice) {
    if (FCOMReceiver) {
        FCOMReceiver(this, notice);
    }
}

bool TRSSFORM::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void TRSSFORM::Post(const std::shared_ptr<TBlockingCall>& call) {
    {
        std::lock_guard lock(FQueueLock);
        FQueue.push_back(call);
    }
    const std::uint64_t one = 1;
    if (FWakeFd < 0 || ::write(FWakeFd, &one, sizeof one) != sizeof one) {
        // No wake-up: the worker is not left waiting for a call nobody will run.
        std::lock_guard lock(call->M);
        call->Done = true;
        call->Cv.notify_all();
    }
}

void TRSSFORM::DrainCalls() {
    std::uint64_t count = 0;
    while (::read(FWakeFd, &count, sizeof count) > 0) {
    }
    while (true) {
        std::shared_ptr<TBlockingCall> call;
        {
            std::lock_guard lock(FQueueLock);
            if (FQueue.empty()) {
                return;
            }
            call = std::move(FQueue.front());
            FQueue.pop_front();
        }
        {
            std::lock_guard lock(call->M);
            if (call->Abandoned) {
                continue;
            }
        }
        try {
            Dispatch(call->Notice);
        } catch (...) {
            // A receiver that raises must not leave the worker waiting.
        }
        std::lock_guard lock(call->M);
        call->Done = true;
        call->Cv.notify_all();
    }
}
