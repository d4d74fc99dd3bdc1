#pragma once
// Delegate<R, P1..P5>: a callable value over a free function or an object and
// member function. The implementation lives in the delegate's inline storage,
// so creating, copying and calling never allocate.
//
// P1 = void means no argument; NullType marks unused places:
//   Delegate<void>                  void()
//   Delegate<void, void*>           void(void*)
//   Delegate<String, const String&> String(const String&)
//
// Storage holds a vtable pointer, an object pointer and a member-function
// pointer (two words on this ABI): 32 bytes on a 64-bit host.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/os/OSTypes.h"

struct NullType {};

// Adler-32 of length bytes continued from seed: the delegate identity.
u32 DelegateChecksum(const void* data, int length, u32 seed);

namespace delegate_detail {

template <class... Args>
struct TypeList {};

template <class List, class T>
struct Append;
template <class... Args, class T>
struct Append<TypeList<Args...>, T> {
    using type = std::conditional_t<std::is_same_v<T, NullType> || std::is_void_v<T>, TypeList<Args...>,
                                    TypeList<Args..., T>>;
};

template <class P1, class P2, class P3, class P4, class P5>
struct Arguments {
    using type = typename Append<
        typename Append<typename Append<typename Append<typename Append<TypeList<>, P1>::type, P2>::type,
                                        P3>::type,
                        P4>::type,
        P5>::type;
};

template <class R, class List>
class DelegateImpl;

template <class R, class... Args>
class DelegateImpl<R, TypeList<Args...>> {
public:
    class BaseDelegate {
    public:
        virtual ~BaseDelegate() = default;
        virtual R Call(Args... args) const = 0;
        // Copy-constructs itself at where and returns where; null gives null.
        virtual BaseDelegate* Clone(void* where) const = 0;
        virtual u32 GetUUID() const = 0;
    };

    class SimpleDelegate : public BaseDelegate {
    public:
        using Function = R (*)(Args...);
        explicit SimpleDelegate(Function f) : function(f) {}
        R Call(Args... args) const override { return function(std::forward<Args>(args)...); }
        BaseDelegate* Clone(void* where) const override {
            return where != nullptr ? new (where) SimpleDelegate(*this) : nullptr;
        }
        u32 GetUUID() const override {
            unsigned char bytes[sizeof(Function)];
            std::memcpy(bytes, &function, sizeof bytes);
            return DelegateChecksum(bytes, int(sizeof bytes), 1);
        }

    private:
        Function function;
    };

    // Method is R (T::*)(Args...) or, for a const T, R (T::*)(Args...) const.
    template <class T, class Method = R (T::*)(Args...)>
    class MemberDelegate : public BaseDelegate {
    public:
        MemberDelegate(T* o, Method m) : object(o), method(m) {}
        R Call(Args... args) const override { return (object->*method)(std::forward<Args>(args)...); }
        BaseDelegate* Clone(void* where) const override {
            return where != nullptr ? new (where) MemberDelegate(*this) : nullptr;
        }
        u32 GetUUID() const override {
            unsigned char objectBytes[sizeof(T*)];
            std::memcpy(objectBytes, &object, sizeof objectBytes);
            unsigned char methodBytes[sizeof(Method)];
            std::memcpy(methodBytes, &method, sizeof methodBytes);
            u32 a = DelegateChecksum(objectBytes, int(sizeof objectBytes), 1);
            return a + DelegateChecksum(methodBytes, int(sizeof methodBytes), a);
        }

    private:
        T* object;
        Method method;
    };

    static constexpr std::size_t kStorageSize = 4 * sizeof(void*);

    DelegateImpl() = default;

    DelegateImpl(R (*function)(Args...)) { Emplace<SimpleDelegate>(function); }

    template <class T>
    DelegateImpl(T* object, R (T::*method)(Args...)) {
        Emplace<MemberDelegate<T>>(object, method);
    }

    template <class T>
    DelegateImpl(const T* object, R (T::*method)(Args...) const) {
        Emplace<MemberDelegate<const T, R (T::*)(Args...) const>>(object, method);
    }

    DelegateImpl(const DelegateImpl& other) { CopyFrom(other); }

    DelegateImpl& operator=(const DelegateImpl& other) {
        if (this != &other) {
            Reset();
            CopyFrom(other);
        }
        return *this;
    }

    virtual ~DelegateImpl() { Reset(); }

    // An empty delegate must not be called.
    R operator()(Args... args) const { return implementation->Call(std::forward<Args>(args)...); }

    bool IsEmpty() const { return implementation == nullptr; }
    explicit operator bool() const { return implementation != nullptr; }

    // Same target, same value; 0 for an empty delegate.
    u32 GetUUID() const { return implementation != nullptr ? implementation->GetUUID() : 0; }

    void Reset() {
        if (implementation != nullptr) {
            implementation->~BaseDelegate();
            implementation = nullptr;
        }
    }

private:
    template <class D, class... CtorArgs>
    void Emplace(CtorArgs... ctorArgs) {
        static_assert(sizeof(D) <= kStorageSize, "delegate implementation exceeds inline storage");
        static_assert(alignof(D) <= alignof(std::max_align_t), "delegate implementation over-aligned");
        implementation = new (storage) D(ctorArgs...);
    }

    void CopyFrom(const DelegateImpl& other) {
        if (other.implementation != nullptr) {
            implementation = other.implementation->Clone(storage);
        }
    }

    BaseDelegate* implementation = nullptr;
    alignas(std::max_align_t) unsigned char storage[kStorageSize];
};

}  // namespace delegate_detail

template <class R, class P1 = void, class P2 = NullType, class P3 = NullType, class P4 = NullType,
          class P5 = NullType>
class Delegate
    : public delegate_detail::DelegateImpl<R, typename delegate_detail::Arguments<P1, P2, P3, P4, P5>::type> {
    using Impl = delegate_detail::DelegateImpl<R, typename delegate_detail::Arguments<P1, P2, P3, P4, P5>::type>;

public:
    using Impl::Impl;
    Delegate() = default;
    Delegate(const Delegate&) = default;
    Delegate& operator=(const Delegate&) = default;
};
