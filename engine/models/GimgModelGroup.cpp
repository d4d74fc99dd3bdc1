#include "engine/models/GimgModelGroup.h"

#include <cstdio>

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/models/GimgImporter.h"
#include "engine/models/GimgModel.h"
#include "engine/models/GimgOption.h"
#include "engine/models/GimgRenderQueue.h"

GimgModelGroup::GimgModelGroup(const char* path) { Load(path); }

GimgModelGroup::~GimgModelGroup() {
    GimgRenderQueue::Instance()->Remove(*this);
    Unload();
}

bool GimgModelGroup::Load(const char* path) {
    Unload();
    if (path == nullptr) return false;
    const String decoded = FileSystem::Instance()->DecodePath(String(path));
    StdFile file;
    if (!file.Open(decoded.c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) return false;
    const u32 size = file.Length();
    {
        // The processor reads arrays and lists where they lie: 32-byte aligned,
        // second bank. The length is the file's claim (a packed member's
        // unpacked size): one the heaps cannot hold leaves the group without
        // models.
        MemoryHint hint(1, 0);
        image = static_cast<unsigned char*>(MemoryAllocation::TryAlloc(size ? size : 1, 32));
    }
    if (image == nullptr || file.Read(image, size) != size) {
        if (image == nullptr) std::fprintf(stderr, "GimgModelGroup: '%s' (%u bytes) cannot be held\n", path, size);
        file.Close();
        MemoryAllocation::Free(image, true);
        image = nullptr;
        return false;
    }
    file.Close();
    if (GimgImporter::Instance()->Import(image, size, models, options)) return true;
    Unload();
    return false;
}

void GimgModelGroup::Unload() {
    for (GimgModel* m : models) delete m;
    for (GimgOption* o : options) delete o;
    models.clear();
    options.clear();
    MemoryAllocation::Free(image, true);
    image = nullptr;
}
