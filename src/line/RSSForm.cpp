#include "line/RSSForm.h"

#include <QThread>

TRSSFORM::TRSSFORM(QObject* parent) : QObject(parent) {}

void TRSSFORM::Dispatch(TMessage& message) {
    if (FCOMReceiver) {
        FCOMReceiver(this, message);
    }
}

bool TRSSFORM::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void TRSSFORM::Post(const std::shared_ptr<TBlockingCall>& call) {
    // The form is the context object: when it is gone the call is dropped unrun.
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            {
                std::lock_guard lock(call->M);
                if (call->Abandoned) {
                    return;
                }
            }
            try {
                Dispatch(call->Message);
            } catch (...) {
                // A receiver that raises must not leave the worker waiting.
            }
            std::lock_guard lock(call->M);
            call->Done = true;
            call->Cv.notify_all();
        },
        Qt::QueuedConnection);
}
