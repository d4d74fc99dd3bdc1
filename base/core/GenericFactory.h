#pragma once
// Creation of objects by class name, one factory per base class. The maps are
// filled by static registration (FactoryRegister, VortaneAutoRegister.h) before
// main; lookups are exact and case-sensitive.
//
// The factory lives in static storage (never on the heap) so that static
// initialisers may register in any order. A lock guards the maps because
// loader threads create objects by name (decompressors) while registration
// may still be running in a late-loaded module.
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "base/core/CheckedCast.h"
#include "base/core/Singleton.h"

class String;

// Reports an unregistered name through the fatal-error path:
// "Factory: could not create", a line feed, then the name in double quotes.
void FactoryReportCouldNotCreate(const char* name);

template <class Base, class Key = String>
class GenericFactory {
public:
    using CreateFunction = Base* (*)();
    using CloneFunction = Base* (*)(const Base*);

    static GenericFactory* Instance() {
        GenericFactory* existing = instance.load(std::memory_order_acquire);
        if (existing != nullptr) {
            return existing;
        }
        std::lock_guard<std::recursive_mutex> lock(SingletonCreationLock());
        existing = instance.load(std::memory_order_acquire);
        if (existing == nullptr) {
            existing = new (InstanceBuffer()) GenericFactory();
            instance.store(existing, std::memory_order_release);
            std::atexit(&GenericFactory::AtExit);
        }
        return existing;
    }

    // Empties the maps; a later Instance() builds a fresh, empty factory.
    static void AtExit() {
        GenericFactory* existing = instance.exchange(nullptr, std::memory_order_acq_rel);
        if (existing != nullptr) {
            existing->~GenericFactory();
        }
    }

    // Sets the creator and clone function for name, replacing earlier ones;
    // tryCreate (optional) makes the object with a nothrow new.
    void Register(const Key& name, CreateFunction create, CloneFunction clone, CreateFunction tryCreate = nullptr) {
        std::lock_guard<std::mutex> lock(mutex);
        creators[name] = create;
        cloners[name] = clone;
        tryCreators[name] = tryCreate;
    }

    // create() of name; when absent: a fatal error if fatal is set (null if the
    // handler returns), else null.
    Base* Create(const Key& name, bool fatal) const {
        CreateFunction create = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = creators.find(name);
            if (it != creators.end()) {
                create = it->second;
            }
        }
        if (create != nullptr) {
            return create();
        }
        if (fatal) {
            FactoryReportCouldNotCreate(name.c_str());
        }
        return nullptr;
    }

    // As Create, for objects a file asks for: made by the class's nothrow
    // creator where it has one, so that an object the heaps cannot give is
    // null with noRoom set instead of the end of the program.
    Base* TryCreate(const Key& name, bool fatal, bool& noRoom) const {
        noRoom = false;
        CreateFunction create = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = creators.find(name);
            if (it != creators.end()) {
                auto nothrow = tryCreators.find(name);
                create = nothrow != tryCreators.end() && nothrow->second != nullptr ? nothrow->second : it->second;
            }
        }
        if (create != nullptr) {
            Base* made = create();
            noRoom = made == nullptr;
            return made;
        }
        if (fatal) {
            FactoryReportCouldNotCreate(name.c_str());
        }
        return nullptr;
    }

    static inline std::atomic<GenericFactory*> instance{nullptr};

private:
    GenericFactory() = default;
    ~GenericFactory() = default;
    GenericFactory(const GenericFactory&) = delete;
    GenericFactory& operator=(const GenericFactory&) = delete;

    static void* InstanceBuffer() {
        alignas(GenericFactory) static unsigned char instanceBuffer[sizeof(GenericFactory)];
        return instanceBuffer;
    }

    mutable std::mutex mutex;
    std::map<Key, CreateFunction> creators;
    std::map<Key, CloneFunction> cloners;
    std::map<Key, CreateFunction> tryCreators;
};

// Creation and cloning functions of one registered class.
template <class Base, class Class, class Key = String>
struct FactoryRegister {
    static Base* CreateInstance() { return new Class(); }
    static Base* TryCreateInstance() { return new (std::nothrow) Class(); }
    static Base* Clone(const Base* source) { return new Class(*checked_cast<const Class*>(source)); }

    static void Register(const Key& name) {
        GenericFactory<Base, Key>::Instance()->Register(name, &CreateInstance, &Clone, &TryCreateInstance);
    }
};
