#pragma once
// Notifications are method pointers (code plus object) held in lists in registration
// order. TListener carries a std::function together with an identity, so that removing
// a listener takes away exactly one registration equal in code and object, which a bare
// std::function cannot be compared for.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

template <class Sig> class TListener;

template <class R, class... Args> class TListener<R(Args...)> {
public:
    using TFunction = std::function<R(Args...)>;

    // Unset: calling it does nothing (and returns a value-initialised result).
    TListener() = default;

    // A function registered by an owner under a tag of its choosing; two listeners are
    // equal when owner and tag are equal, so (owner, tag, nullptr) serves as a removal key.
    TListener(const void* owner, std::uintptr_t tag, TFunction function)
        : FOwner(owner), FKind(EKind::Tagged), FFunction(std::move(function)) {
        FCode[0] = tag;
    }

    // A method of an object: equal to any other binding of the same method to the same object.
    template <class C, class Method> static TListener Bind(C* object, Method method) {
        static_assert(std::is_member_function_pointer_v<Method>);
        static_assert(sizeof(Method) <= sizeof(TCode), "method pointer too large");
        TListener result;
        if (object == nullptr || method == nullptr) {
            return result;
        }
        result.FOwner = object;
        result.FKind = EKind::Method;
        std::memcpy(result.FCode.data(), &method, sizeof(Method));
        result.FFunction = [object, method](Args... args) -> R {
            return (object->*method)(std::forward<Args>(args)...);
        };
        return result;
    }

    // The same for a method known at compile time: equal to Bind(object, Method), but the
    // function holds the object alone, which needs no allocation of its own.
    template <auto Method, class C> static TListener Bind(C* object) {
        static_assert(std::is_member_function_pointer_v<decltype(Method)>);
        static_assert(sizeof(Method) <= sizeof(TCode), "method pointer too large");
        TListener result;
        if (object == nullptr || Method == nullptr) {
            return result;
        }
        result.FOwner = object;
        result.FKind = EKind::Method;
        const auto method = Method;
        std::memcpy(result.FCode.data(), &method, sizeof method);
        result.FFunction = [object](Args... args) -> R {
            return (object->*Method)(std::forward<Args>(args)...);
        };
        return result;
    }

    explicit operator bool() const { return FKind != EKind::None && static_cast<bool>(FFunction); }
    const void* Owner() const { return FOwner; }

    R operator()(Args... args) const {
        if (!*this) {
            if constexpr (std::is_void_v<R>) {
                return;
            } else {
                return R{};
            }
        }
        return FFunction(std::forward<Args>(args)...);
    }

    friend bool operator==(const TListener& a, const TListener& b) {
        return a.FKind == b.FKind && a.FOwner == b.FOwner && a.FCode == b.FCode;
    }

private:
    enum class EKind : std::uint8_t { None, Tagged, Method };
    using TCode = std::array<std::uintptr_t, 2>;

    const void* FOwner = nullptr;
    EKind FKind = EKind::None;
    TCode FCode{};
    TFunction FFunction;
};

// A list of listeners of one kind: Add appends, Remove takes away the first equal entry,
// Fire calls them all in order and does not let one listener's exception stop the rest.
template <class Sig> class TListenerList;

template <class... Args> class TListenerList<void(Args...)> {
public:
    using TItem = TListener<void(Args...)>;

    void Add(const TItem& listener) {
        if (listener) {
            FItems.push_back(listener);
        }
    }

    void Remove(const TItem& listener) {
        for (auto it = FItems.begin(); it != FItems.end(); ++it) {
            if (*it == listener) {
                FItems.erase(it);
                return;
            }
        }
    }

    // Walks a copy, so a listener may add or remove listeners while it is called.
    void Fire(Args... args) const {
        const std::vector<TItem> items = FItems;
        for (const TItem& item : items) {
            try {
                item(args...);
            } catch (...) {
                // A failing window must not keep the others from hearing the event.
            }
        }
    }

    std::size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }

private:
    std::vector<TItem> FItems;
};
