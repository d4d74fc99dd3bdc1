#include "engine/models/GimgModelGroup.h"

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/memory/MemoryAlignment.h"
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
        // The processor reads arrays and lists where they lie: 32-byte aligned, second bank.
        MemoryHint hint(1, 0);
        image = new (MemoryAlignment{32}) unsigned char[size ? size : 1];
    }
    if (image == nullptr || file.Read(image, size) != size) {
        file.Close();
        delete[] image;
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
    delete[] image;
    image = nullptr;
}
