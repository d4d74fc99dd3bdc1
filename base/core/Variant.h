#pragma once
// A typed value for parameters and messages. Small trivially copyable values
// (integers, floats, bools, pointers: up to 64 bits) are stored in place and
// copied bit for bit; any other type (String) is stored as an owned copy on
// the heap, managed through a CreateType<T> operations object.
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "platform/os/OSTypes.h"

class Variant {
public:
    // Operations on an owned value of one type.
    class CreateTypeBase {
    public:
        virtual ~CreateTypeBase() = default;
        virtual void* Create(const void* value) const = 0;
        virtual void Destroy(void* value) const = 0;
        virtual CreateTypeBase* Clone() const = 0;
        // -2 when the type names differ, else -1, 0 or 1 by value.
        virtual int Compare(const Variant& a, const Variant& b) const = 0;
    };

    template <class T>
    class CreateType : public CreateTypeBase {
    public:
        void* Create(const void* value) const override { return new T(*static_cast<const T*>(value)); }
        void Destroy(void* value) const override { delete static_cast<T*>(value); }
        CreateTypeBase* Clone() const override { return new CreateType<T>(); }
        int Compare(const Variant& a, const Variant& b) const override;
    };

    static const Variant EMPTY;

    Variant() = default;
    Variant(const Variant& other) { CopyFrom(other); }
    Variant& operator=(const Variant& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~Variant() { Clear(); }

    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, Variant>>>
    Variant(T value) {
        Set<T>(value);
    }

    template <class T>
    void Set(T value);

    // The stored value when the variant holds a T, else T's default value.
    template <class T>
    T Get() const;

    template <class T>
    bool Is() const {
        return std::strcmp(type->name(), typeid(T).name()) == 0;
    }

    bool IsEmpty() const { return *type == typeid(void); }
    const std::type_info& GetType() const { return *type; }

    // -2 when the stored types differ (compared by name), else -1, 0 or 1.
    int Compare(const Variant& other) const;

private:
    template <class T>
    static constexpr bool kPlain = std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(u64);

    using PlainCompare = int (*)(u64, u64);
    template <class T>
    static int ComparePlain(u64 a, u64 b) {
        T x{};
        T y{};
        std::memcpy(&x, &a, sizeof(T));
        std::memcpy(&y, &b, sizeof(T));
        if constexpr (requires { x < y; }) {
            return x < y ? -1 : (y < x ? 1 : 0);
        } else {
            int c = std::memcmp(&x, &y, sizeof(T));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }

    void CopyFrom(const Variant& other);
    void Clear();

    // Plain value bits, or the owned object. Wide enough for a host pointer.
    static_assert(sizeof(void*) <= sizeof(u64), "a pointer must fit the variant's value");
    union {
        u64 bits = 0;
        void* object;
    };
    const std::type_info* type = &typeid(void);
    CreateTypeBase* operations = nullptr;
    PlainCompare plainCompare = nullptr;
};

template <class T>
void Variant::Set(T value) {
    using V = std::decay_t<T>;
    Clear();
    type = &typeid(V);
    if constexpr (kPlain<V>) {
        bits = 0;
        std::memcpy(&bits, &value, sizeof(V));
        plainCompare = &ComparePlain<V>;
    } else {
        object = new V(value);
        operations = new CreateType<V>();
    }
}

template <class T>
T Variant::Get() const {
    using V = std::decay_t<T>;
    if (!Is<V>()) {
        return V{};
    }
    if constexpr (kPlain<V>) {
        V out;
        std::memcpy(&out, &bits, sizeof(V));
        return out;
    } else {
        return *static_cast<const V*>(object);
    }
}

template <class T>
int Variant::CreateType<T>::Compare(const Variant& a, const Variant& b) const {
    if (std::strcmp(a.type->name(), b.type->name()) != 0 || a.operations == nullptr || b.operations == nullptr) {
        return -2;
    }
    const T& x = *static_cast<const T*>(a.object);
    const T& y = *static_cast<const T*>(b.object);
    if constexpr (requires { x.Compare(y); }) {
        int c = x.Compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if constexpr (requires { x < y; }) {
        return x < y ? -1 : (y < x ? 1 : 0);
    } else {
        return 0;
    }
}
