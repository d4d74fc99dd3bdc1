#pragma once
// Deferred calls: small heap objects naming a member of the sound system (or
// a free function) and its arguments, run once on the worker and deleted by
// it. An argument taken by reference travels as a SimpleReferencer, the
// address of the caller's variable; such calls are always sent waiting, so
// the variable outlives the call.
#include <type_traits>

namespace CSound {

class Functor {
public:
    virtual ~Functor() = default;
    virtual void operator()() = 0;
};

// The address of a caller's variable, read or written by the worker.
template <class T>
class SimpleReferencer {
public:
    explicit SimpleReferencer(T& variable) : m_pVariable(&variable) {}
    operator T&() const { return *m_pVariable; }

private:
    T* m_pVariable;
};

// How an argument of type A is stored: references as referencers, the rest by value.
template <class A>
using StoredArgument = std::conditional_t<std::is_reference_v<A>, SimpleReferencer<std::remove_reference_t<A>>,
                                          std::remove_cv_t<A>>;

template <class T, class R>
class MemberFunctor0 : public Functor {
public:
    MemberFunctor0(T* object, R (T::*member)()) : m_pObject(object), m_member(member) {}
    void operator()() override { (m_pObject->*m_member)(); }

private:
    T* m_pObject;
    R (T::*m_member)();
};

template <class T, class R, class A1>
class MemberFunctor1 : public Functor {
public:
    MemberFunctor1(T* object, R (T::*member)(A1), StoredArgument<A1> a1) : m_pObject(object), m_member(member), m_a1(a1) {}
    void operator()() override { (m_pObject->*m_member)(m_a1); }

private:
    T* m_pObject;
    R (T::*m_member)(A1);
    StoredArgument<A1> m_a1;
};

template <class T, class R, class A1, class A2>
class MemberFunctor2 : public Functor {
public:
    MemberFunctor2(T* object, R (T::*member)(A1, A2), StoredArgument<A1> a1, StoredArgument<A2> a2)
        : m_pObject(object), m_member(member), m_a1(a1), m_a2(a2) {}
    void operator()() override { (m_pObject->*m_member)(m_a1, m_a2); }

private:
    T* m_pObject;
    R (T::*m_member)(A1, A2);
    StoredArgument<A1> m_a1;
    StoredArgument<A2> m_a2;
};

template <class T, class R, class A1, class A2, class A3>
class MemberFunctor3 : public Functor {
public:
    MemberFunctor3(T* object, R (T::*member)(A1, A2, A3), StoredArgument<A1> a1, StoredArgument<A2> a2,
                   StoredArgument<A3> a3)
        : m_pObject(object), m_member(member), m_a1(a1), m_a2(a2), m_a3(a3) {}
    void operator()() override { (m_pObject->*m_member)(m_a1, m_a2, m_a3); }

private:
    T* m_pObject;
    R (T::*m_member)(A1, A2, A3);
    StoredArgument<A1> m_a1;
    StoredArgument<A2> m_a2;
    StoredArgument<A3> m_a3;
};

class StaticFunctor0 : public Functor {
public:
    explicit StaticFunctor0(void (*function)()) : m_function(function) {}
    void operator()() override { m_function(); }

private:
    void (*m_function)();
};

// Does nothing: sent waiting, it is a barrier behind everything sent before.
void Empty();

// Builds the deferred call of the matching shape. Reference arguments must
// be passed the caller's own variable.
template <class T, class R>
Functor* DeferCall(T* object, R (T::*member)()) {
    return new MemberFunctor0<T, R>(object, member);
}
template <class T, class R, class A1, class B1>
Functor* DeferCall(T* object, R (T::*member)(A1), B1&& a1) {
    return new MemberFunctor1<T, R, A1>(object, member, StoredArgument<A1>(a1));
}
template <class T, class R, class A1, class A2, class B1, class B2>
Functor* DeferCall(T* object, R (T::*member)(A1, A2), B1&& a1, B2&& a2) {
    return new MemberFunctor2<T, R, A1, A2>(object, member, StoredArgument<A1>(a1), StoredArgument<A2>(a2));
}
template <class T, class R, class A1, class A2, class A3, class B1, class B2, class B3>
Functor* DeferCall(T* object, R (T::*member)(A1, A2, A3), B1&& a1, B2&& a2, B3&& a3) {
    return new MemberFunctor3<T, R, A1, A2, A3>(object, member, StoredArgument<A1>(a1), StoredArgument<A2>(a2),
                                                StoredArgument<A3>(a3));
}
inline Functor* DeferCall(void (*function)()) { return new StaticFunctor0(function); }

}  // namespace CSound
