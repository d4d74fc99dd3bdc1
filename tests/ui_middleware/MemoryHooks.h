#pragma once
// Test allocation hooks: real memory from the C library, every call recorded.
// Install() sets them on the engine (stopped); the destructor clears the
// hooks again so that tests do not leak configuration into each other.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"

namespace vesk_test {

struct AllocCall {
    std::uint32_t size;
    std::uint32_t alignment;
    vesk::Player* player;
    const char* file;
    unsigned line;
};

class MemoryHooks {
public:
    MemoryHooks() { Install(); }
    ~MemoryHooks() {
        vesk::Engine::SetMemAllocHook(nullptr, nullptr);
        s_current = nullptr;
    }
    MemoryHooks(const MemoryHooks&) = delete;
    MemoryHooks& operator=(const MemoryHooks&) = delete;

    void Install() {
        s_current = this;
        vesk::Engine::SetMemAllocHook(&Alloc, &Free);
    }

    std::vector<AllocCall> calls;
    std::vector<void*> frees;
    std::map<void*, std::uint32_t> live;  // block -> size
    bool fail = false;                    // answer null from now on

    static void* Alloc(std::uint32_t size, std::uint32_t alignment, vesk::Player* player,
                       const vesk::Engine::AllocInfo& info) {
        MemoryHooks* self = s_current;
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->calls.push_back({size, alignment, player, info.file, info.line});
        if (self->fail) return nullptr;
        std::size_t a = alignment < sizeof(void*) ? sizeof(void*) : alignment;
        void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
        self->live[p] = size;
        return p;
    }
    static void Free(void* block) {
        MemoryHooks* self = s_current;
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->frees.push_back(block);
        self->live.erase(block);
        std::free(block);
    }

private:
    std::mutex m_lock;
    static inline MemoryHooks* s_current = nullptr;
};

}  // namespace vesk_test
