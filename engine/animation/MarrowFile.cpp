/*
 * Works out the format from the path's extension, hands out handles on a loaded file's models,
 * meshes and animations, and keeps the budget for what is built from them. The resource manager
 * sets the file info after construction; until then the counts are zero and the handles carry no
 * item. Model grants and live instances draw on one limit, a multiple of the loaded bytes, under a
 * mutex of the file's own.
 */
#include "engine/animation/MarrowFile.h"

#include <algorithm>

#include "animation_format/MarrowExports.h"
#include "base/files/FileBuffer.h"
#include "base/files/PathUtil.h"
#include "engine/animation/MarrowResourceManager.h"

// Indexed by the Format values, so the order must match the enum: entry 2 is FORMAT_MRWZ.
const String MarrowFile::EXTENSIONS[4] = {String("mrw"), String("mrr"), String("mrwz"), String("mrrz")};

MarrowFile::MarrowFile(marrow_file* file, const String& path, marrow_file_info* info)
    : MarrowFileBase(file, path), info(info) {
    ParseFlags();
}

MarrowFile::~MarrowFile() {
    // The raw image goes first, then the registry entry, found by the path while that still
    // exists; the base destructor frees the runtime record last.
    Clear();
    MarrowResourceManager::Instance()->UnregisterFile(this);
}

const String& MarrowFile::GetExtension(u32 code) { return EXTENSIONS[code & 3]; }

void MarrowFile::ParseFlags() {
    const String extension = PathUtil::GetExtension(path);
    if (extension.Compare(EXTENSIONS[FORMAT_MRRZ]) == 0) {
        format = FORMAT_MRRZ;
    } else if (extension.Compare(EXTENSIONS[FORMAT_MRR]) == 0) {
        format = FORMAT_MRR;
    } else if (extension.Compare(EXTENSIONS[FORMAT_MRWZ]) == 0) {
        format = FORMAT_MRWZ;
    } else {
        format = FORMAT_MRW;
    }
}

void MarrowFile::Clear() {
    if (ownsMemoryImage && (format == FORMAT_MRR || format == FORMAT_MRRZ)) {
        // The file info lies at the start of the raw image, so this frees the whole block.
        FreeFileBuffer(info);
        info = nullptr;
        ownsMemoryImage = false;
        std::lock_guard<std::mutex> lock(accounting);
        modelGrants.clear();
        // instanceBytes is left alone: instances give their bytes back one by one.
        grantedBytes = 0;
    }
}

bool MarrowFile::FindModelGrant(const marrow_model* model, u64& grant) const {
    std::lock_guard<std::mutex> lock(accounting);
    const auto found = modelGrants.find(model);
    if (found == modelGrants.end()) return false;
    grant = found->second;
    return true;
}

u64 MarrowFile::GetUngrantedBuildBytes() const {
    std::lock_guard<std::mutex> lock(accounting);
    // GetBuildLimit takes no lock, so it can be called with the mutex held.
    const u64 limit = GetBuildLimit();
    const u64 used = grantedBytes + instanceBytes;
    return used < limit ? limit - used : 0;
}

void MarrowFile::AddModelGrant(const marrow_model* model, u64 grant) {
    std::lock_guard<std::mutex> lock(accounting);
    // A second grant for the same model is ignored, so the sum counts each model once.
    if (!modelGrants.emplace(model, grant).second) return;
    grantedBytes += grant;
}

bool MarrowFile::TakeInstanceBytes(u64 bytes) {
    std::lock_guard<std::mutex> lock(accounting);
    const u64 limit = GetBuildLimit();
    const u64 used = grantedBytes + instanceBytes;
    // Compared by difference, as a sum could wrap. With 100 loaded bytes the limit is 1600; after
    // 1000 granted and 400 taken by instances, 200 more fit and 201 do not.
    if (used > limit || bytes > limit - used) return false;
    instanceBytes += bytes;
    return true;
}

void MarrowFile::GiveBackInstanceBytes(u64 bytes) {
    std::lock_guard<std::mutex> lock(accounting);
    instanceBytes = bytes < instanceBytes ? instanceBytes - bytes : 0;
}

u64 MarrowFile::GetLoadedBytes() const {
    if (!IsLoaded()) return 0;
    if (ownsMemoryImage) return imageSize;
    if (!file || !file->Header || !file->Sections) return 0;
    const marrow::mrw_section* sections = MarrowGetMRWSectionArray(file->Header);
    const s32 count = std::min<s64>(file->SectionCount, s64(file->Header->SectionArrayCount));
    u64 bytes = 0;
    for (s32 i = 0; sections && i < count; ++i) {
        if (file->Sections[i]) bytes += sections[i].ExpandedSize;
    }
    return bytes;
}

// A list the file leaves null holds nothing, whatever its count says; an
// index past the count gives a handle without an item.
u32 MarrowFile::GetModelDataCount() const {
    return info && info->Models && info->ModelCount > 0 ? u32(info->ModelCount) : 0;
}
u32 MarrowFile::GetMeshDataCount() const {
    return info && info->Meshes && info->MeshCount > 0 ? u32(info->MeshCount) : 0;
}
u32 MarrowFile::GetAnimationDataCount() const {
    return info && info->Animations && info->AnimationCount > 0 ? u32(info->AnimationCount) : 0;
}

ModelData MarrowFile::GetModelData(u32 i) const {
    return ModelData(this, i < GetModelDataCount() ? info->Models[i].Object : nullptr);
}
MeshData MarrowFile::GetMeshData(u32 i) const {
    return MeshData(this, i < GetMeshDataCount() ? info->Meshes[i].Object : nullptr);
}
AnimationData MarrowFile::GetAnimationData(u32 i) const {
    return AnimationData(this, i < GetAnimationDataCount() ? info->Animations[i].Object : nullptr);
}
