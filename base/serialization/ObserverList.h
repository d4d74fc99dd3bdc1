#pragma once
// Observers in registration order; each registers and unregisters itself.
#include <algorithm>
#include <vector>

template <class T>
class ObserverList {
public:
    void Reserve(size_t count) { observers.reserve(count); }
    void Add(T* observer) { observers.push_back(observer); }
    void Remove(T* observer) {
        auto it = std::find(observers.begin(), observers.end(), observer);
        if (it != observers.end()) observers.erase(it);
    }
    // Calls the operation on every observer in list order. The list is copied
    // first so an observer may unregister itself while being told.
    template <class Method, class... Args>
    void Notify(Method method, Args&&... args) const {
        const std::vector<T*> current = observers;
        for (T* observer : current) (observer->*method)(args...);
    }
    size_t Count() const { return observers.size(); }

private:
    std::vector<T*> observers;
};
