#pragma once
// A device answer may arrive after the node that asked has been released (a device lost
// and removed, the rows of a loop rebuilt). A node hands out its answer callbacks through
// a TAnswerGuard: once the guard is gone, late answers are dropped instead of reaching a
// released object. The token is made at the first callback handed out, so the many nodes
// that never ask (rows not read yet) cost no allocation.

#include "core/CallBackInterfaces.h"

#include <memory>
#include <utility>

class TAnswerGuard {
public:
    TAnswerGuard() = default;
    // A copy or move of the owner must not share the token of the original.
    TAnswerGuard(const TAnswerGuard&) : TAnswerGuard() {}
    TAnswerGuard& operator=(const TAnswerGuard&) { return *this; }

    template <class F>
    TOnDeviceAnswer Guard(const void* owner, std::uintptr_t tag, F handler) const {
        if (!FAlive) {
            FAlive = std::make_shared<const char>('\0');
        }
        std::weak_ptr<const char> alive = FAlive;
        return TOnDeviceAnswer(owner, tag,
                               [alive, handler = std::move(handler)](std::int32_t AdapterId,
                                                                     std::int32_t ID,
                                                                     const TStringBytes& answer) {
                                   if (alive.lock()) {
                                       handler(AdapterId, ID, answer);
                                   }
                               });
    }

private:
    mutable std::shared_ptr<const char> FAlive;
};
