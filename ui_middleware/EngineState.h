#pragma once
// The engine's process-wide state, one allocation made by the first Start
// and destroyed by the last Shutdown: the six resource caches, the page
// marker and the stream address table, each published through its class's
// ms_instance while the engine runs.
#include "ui_middleware/FileId.h"
#include "ui_middleware/GradientInfo.h"
#include "ui_middleware/PageMarker.h"
#include "ui_middleware/SharedResourceTemplate.h"
#include "ui_middleware/StreamManager.h"

namespace vesk {

class ExternalTexture;
class FontDescriptor;
class SharedBuffer;
class SharedGradient;
class SharedSound;
class SharedTexture;

struct EngineSingletons {
    SharedResourceTemplate<FileId, ExternalTexture>::Cache externalTextures;
    SharedResourceTemplate<FileId, FontDescriptor>::Cache fonts;
    SharedResourceTemplate<FileId, SharedBuffer>::Cache buffers;
    SharedResourceTemplate<GradientInfo, SharedGradient>::Cache gradients;
    SharedResourceTemplate<FileId, SharedTexture>::Cache textures;
    SharedResourceTemplate<FileId, SharedSound>::Cache sounds;
    PoolAllocator::PageMarker pageMarker;
    StreamManager::AddressTable addressTable;

    // Entries still in the caches: resources somebody still holds.
    std::uint32_t LiveResources() const;
};

// Null while the engine is stopped.
extern EngineSingletons* g_singletonInitializer;

}  // namespace vesk
