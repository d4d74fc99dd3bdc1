// Engine::Start and Engine::Shutdown: the counted life of the engine's
// process-wide state, under g_mutex.
#include <cassert>
#include <cstdio>
#include <new>

#include "ui_middleware/Engine.h"
#include "ui_middleware/EngineConfig.h"
#include "ui_middleware/EngineState.h"
#include "ui_middleware/MemAllocStub.h"
#include "ui_middleware/SIFunctions.h"
#include "ui_middleware/gear/AutoLock.h"
#include "ui_middleware/gear/GearEngine.h"

namespace vesk {

EngineSingletons* g_singletonInitializer = nullptr;

namespace {

using Guard = VeskGear::AutoLock<VeskGear::BlockingLock>;

// The cache type is deduced from the member, so each cache sets the ms_instance of its own class.
template <typename Cache>
void Publish(Cache& cache) {
    Cache::ms_instance = &cache;
}

}  // namespace

std::uint32_t EngineSingletons::LiveResources() const {
    return externalTextures.GetMap().Size() + fonts.GetMap().Size() + buffers.GetMap().Size() +
           gradients.GetMap().Size() + textures.GetMap().Size() + sounds.GetMap().Size();
}

Result Engine::Start() {
    Guard hold(g_mutex);
    // Later starts skip the set-up and just add to the count.
    if (g_nbOfStartEngineCalls.load() == 0) {
        if (EngineConfig::ms_memAllocFunction == nullptr || EngineConfig::ms_memFreeFunction == nullptr) {
            return Result::kFailed;
        }
        // Allocated before anything is started, so a failure here leaves nothing to undo and the
        // count at 0; a later Start can try again.
        void* memory = MemAllocStub::AllocAligned(sizeof(EngineSingletons), 8, nullptr, nullptr, 0);
        // Without the block nothing could work: refuse rather than run empty.
        if (memory == nullptr) return Result::kFailed;
        VeskGear::StartEngine();
        auto* block = new (memory) EngineSingletons();
        Publish(block->externalTextures);
        Publish(block->fonts);
        Publish(block->buffers);
        Publish(block->gradients);
        Publish(block->textures);
        Publish(block->sounds);
        // The marker and the address table have a set-up step apart from their C++ constructors;
        // each is published after it.
        block->pageMarker.Constructor();
        PoolAllocator::PageMarker::ms_instance = &block->pageMarker;
        block->addressTable.Constructor();
        StreamManager::AddressTable::ms_instance = &block->addressTable;
        g_singletonInitializer = block;
        SIFunctions::InstallPortTable();
    }
    // Raised last, so a failed first start does not count as running.
    g_nbOfStartEngineCalls.fetch_add(1);
    return Result::kOk;
}

void Engine::Shutdown() {
    Guard hold(g_mutex);
    // A count below zero would read as running: an unmatched Shutdown does nothing.
    assert(g_nbOfStartEngineCalls.load() > 0 && "Engine::Shutdown without a matching Start");
    if (g_nbOfStartEngineCalls.load() <= 0) return;
    // fetch_sub returns the count before the subtraction: after two starts the first Shutdown gets
    // 2 and leaves, the second gets 1 and tears down.
    if (g_nbOfStartEngineCalls.fetch_sub(1) != 1) return;
    SIFunctions::RestorePreviousTable();
    if (EngineSingletons* block = g_singletonInitializer) {
#ifndef NDEBUG
        // Counted while the maps still exist. This just reports; destruction goes on regardless.
        if (std::uint32_t live = block->LiveResources()) {
            std::fprintf(stderr, "vesk: engine shut down with %u shared resources still held\n", unsigned(live));
        }
#endif
        // Explicit tear-down in the reverse order of Start, before the block's own destructor ends
        // the members' lives.
        block->addressTable.Destructor();
        block->pageMarker.Destructor();
        PoolAllocator::PageMarker::ms_instance = nullptr;
        block->~EngineSingletons();  // members go in reverse order, caches last to first
        // The count is already 0, but g_mutex is still held, so the memory hooks cannot be
        // exchanged before this block goes back.
        MemAllocStub::Free(block);
    }
    g_singletonInitializer = nullptr;
    VeskGear::ShutDownEngine();
}

}  // namespace vesk
