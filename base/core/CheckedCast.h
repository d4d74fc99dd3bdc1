#pragma once
// Downcast whose correctness the caller guarantees; no run-time check in this build.

template <class To, class From>
inline To checked_cast(From* p) {
    return static_cast<To>(p);
}
