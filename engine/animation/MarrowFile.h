#pragma once
// One animation file of the resource manager: a runtime file ("mrw", "mrwz")
// or a raw memory image used in place ("mrr", "mrrz"). Loaded when its file
// info is set; the destructor leaves the registry.
#include <mutex>
#include <unordered_map>

#include "base/core/String.h"
#include "engine/animation/MarrowFileBase.h"
#include "engine/animation/MarrowResource.h"

class ModelData;
class MeshData;
class AnimationData;

class MarrowFile : public MarrowFileBase {
public:
    enum Format : u32 { FORMAT_MRW = 0, FORMAT_MRR = 1, FORMAT_MRWZ = 2, FORMAT_MRRZ = 3 };
    static const String EXTENSIONS[4];

    MarrowFile(marrow_file* file, const String& path, marrow_file_info* info);
    ~MarrowFile() override;

    static const String& GetExtension(u32 code);
    bool HasFormat(u32 code) const { return format == code; }
    u32 GetFormat() const { return format; }
    bool IsLoaded() const { return info != nullptr; }
    marrow_file_info* GetFileInfo() const { return info; }
    // The bytes of a loaded raw image from its file info on (0 for a runtime
    // file): what a walker of the image may read.
    u32 GetMemoryImageSize() const { return ownsMemoryImage ? imageSize : 0; }
    // The bytes the loaded file holds: a raw image's size, or the runtime
    // file's loaded sections. What is built from the file (vertex buffers,
    // display lists) is bounded by a multiple of it.
    u64 GetLoadedBytes() const;
    static constexpr u64 kBuiltBytesPerLoadedByte = 16;
    u64 GetBuildLimit() const { return kBuiltBytesPerLoadedByte * GetLoadedBytes(); }
    // The models built from the file share its build limit: each model is
    // granted, the first time it is built, part of what earlier models left
    // (ModelData::GetBuildGrant); a model built again keeps its grant. The
    // grants are dropped with the image (Clear).
    bool FindModelGrant(const marrow_model* model, u64& grant) const;
    u64 GetUngrantedBuildBytes() const;
    void AddModelGrant(const marrow_model* model, u64 grant);
    // Instances built from the file (ModelData::CreateAnimatedModel: the
    // instance and the poses it makes) take their bytes from the same limit
    // while they live: false when what the grants and the live instances
    // left cannot hold them.
    bool TakeInstanceBytes(u64 bytes);
    void GiveBackInstanceBytes(u64 bytes);

    // Drops a raw image early (the file counts as not loaded); runtime files stay.
    void Clear();

    u32 GetModelDataCount() const;
    u32 GetMeshDataCount() const;
    u32 GetAnimationDataCount() const;
    // Only for a loaded file and an index below the count.
    ModelData GetModelData(u32 i) const;
    MeshData GetMeshData(u32 i) const;
    AnimationData GetAnimationData(u32 i) const;

private:
    friend class MarrowResourceManager;
    void ParseFlags();

    bool ownsMemoryImage = false;
    u32 imageSize = 0;
    marrow_file_info* info;
    u32 format = FORMAT_MRW;
    // At most one entry per model of the file; their sum is at most the limit.
    std::unordered_map<const marrow_model*, u64> modelGrants;
    u64 grantedBytes = 0;
    u64 instanceBytes = 0;
    // Instances are made on the Loader and dropped on the main thread.
    mutable std::mutex accounting;
};

// The handles need the whole file class; included last so that either
// header may come first.
#include "engine/animation/AnimationData.h"
#include "engine/animation/MeshData.h"
#include "engine/animation/ModelData.h"
