#include "workout/trainer/TrainerAnimationLoader.h"

#include <cmath>
#include <cstring>

#include "base/files/StdFile.h"
#include "base/math/Math.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/MemoryHint.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/animation/AnimationControl.h"
#include "engine/animation/AnimationData.h"
#include "engine/animation/MarrowFile.h"
#include "engine/animation/MarrowResourceManager.h"
#include "workout/running/ExerciseStep.h"
#include "workout/trainer/AnimationCacheEntry.h"
#include "workout/trainer/TrainerSettings.h"

namespace {

bool IsPacked(const MarrowFile& file) {
    return file.HasFormat(MarrowFile::FORMAT_MRWZ) || file.HasFormat(MarrowFile::FORMAT_MRRZ);
}

// Selects the second memory bank (falling back to the first) for its scope.
struct SecondBank {
    SecondBank() { MemoryHint::PushHeap(1, 0); }
    ~SecondBank() { MemoryHint::PopHeap(); }
    SecondBank(const SecondBank&) = delete;
    SecondBank& operator=(const SecondBank&) = delete;
};

}  // namespace

TrainerAnimationLoader::TrainerAnimationLoader() : cache(kCacheSlots) {}

TrainerAnimationLoader::~TrainerAnimationLoader() { Exit(); }

void TrainerAnimationLoader::Initialize(AnimatedModel* m, const TrainerSettings* s) {
    model = m;
    settings = s;
}

void TrainerAnimationLoader::LoadExerciseAnimation(const String& name, AnimationStub*& stub, bool loadNow) {
    if (stub == nullptr) {
        return;
    }
    stub->DeleteAnimation();
    if (model == nullptr) {
        return;
    }
    LoadAnimation(name, String("[ANIM]/") + name, stub, loadNow);
}

void TrainerAnimationLoader::LoadFaceAnimation(const String& name, AnimationStub*& stub, bool loadNow) {
    if (stub == nullptr) {
        return;
    }
    stub->DeleteAnimation();
    if (model == nullptr) {
        return;
    }
    const String modelName = model->GetName();
    LoadAnimation(name, String("[WO_CHAR]/") + modelName + String("/FaceAnimations/") + name, stub, loadNow);
}

void TrainerAnimationLoader::TakeFirstAnimation(MarrowFile* file, AnimationStub* stub) const {
    if (file == nullptr || !file->IsLoaded() || file->GetAnimationDataCount() == 0) {
        return;
    }
    AnimationData animation = file->GetAnimationData(0);
    if (animation.HasTrackGroupForModel(model->GetModel())) {
        stub->SetAnimation(new AnimationData(animation));
    }
}

unsigned char* TrainerAnimationLoader::ReadPackedFile(const MarrowFile& file, unsigned& length) {
    StdFile in;
    if (!in.Open(file.GetPath().c_str(), File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
        return nullptr;
    }
    length = in.Length();
    // Rounded up to whole 32-byte blocks in 64 bits: a length within 31 bytes
    // of 4 GiB must not round to a 0-byte block. A length the heaps cannot
    // serve refuses the file.
    const u64 rounded = (u64(length) + 31u) & ~u64(31u);
    const u64 size = rounded > 0 ? rounded : 32u;
    unsigned char* buffer = nullptr;
    {
        SecondBank bank;
        buffer = static_cast<unsigned char*>(MemoryAllocation::TryAlloc(size, 32));
    }
    if (buffer == nullptr) {
        in.Close();
        return nullptr;
    }
    // The file's own length is read; the rounding stays zero.
    const unsigned got = length > 0 ? in.Read(buffer, length) : 0;
    in.Close();
    if (got != length) {
        delete[] buffer;
        return nullptr;
    }
    std::memset(buffer + length, 0, size_t(size - length));
    return buffer;
}

AnimationCacheEntry* TrainerAnimationLoader::ReadIntoCache(const String& name, const MarrowFile& file) {
    unsigned length = 0;
    unsigned char* buffer = ReadPackedFile(file, length);
    if (buffer == nullptr) {
        return nullptr;
    }
    auto* entry = new AnimationCacheEntry;
    entry->data = buffer;
    entry->size = length;
    cache.Add(name, entry);
    return entry;
}

void TrainerAnimationLoader::DecodeUncached(MarrowFile* file, AnimationStub* stub) {
    unsigned length = 0;
    unsigned char* buffer = ReadPackedFile(*file, length);
    if (buffer == nullptr) {
        return;
    }
    {
        SecondBank bank;
        MarrowResourceManager::Instance()->LoadFileStubFromMemory(buffer, length, file, false);
    }
    delete[] buffer;  // unpacking made the file a copy of its own
    TakeFirstAnimation(file, stub);
    if (stub->animationData != nullptr) {
        // No cached bytes to decode again from: the image must outlive any
        // cached stub that decoded into the same file object.
        ++decodedUsers[file];
    }
}

void TrainerAnimationLoader::LoadAnimation(const String& name, const String& path, AnimationStub*& stub,
                                           bool loadNow) {
    if (stub == nullptr || model == nullptr) {
        return;
    }
    MarrowResourceManager* manager = MarrowResourceManager::Instance();
    MarrowFile* file = manager->CreateFileStub(path);
    if (file == nullptr) {
        return;
    }
    if (!IsPacked(*file)) {
        manager->LoadFileStub(file);
        TakeFirstAnimation(file, stub);
        file->RemoveReference();
        return;
    }
    AnimationCacheEntry* entry = nullptr;
    if (cache.Contains(name)) {
        entry = cache[name];
        if (entry->size == 0) {
            file->RemoveReference();  // an empty file gives no animation
            return;
        }
    } else if (cache.IsFull()) {
        // Adding to a full table would never end: this name is decoded now
        // for its stub alone and keeps its data until the stub goes.
        stub->SetAnimation(nullptr);
        stub->cacheEntry = nullptr;
        if (stub->animationFile != nullptr) {
            MarrowFile* old = stub->animationFile;
            stub->animationFile = nullptr;
            old->RemoveReference();
        }
        DecodeUncached(file, stub);
        file->RemoveReference();
        return;
    } else {
        entry = ReadIntoCache(name, *file);
        if (entry == nullptr) {
            file->RemoveReference();
            return;
        }
    }
    stub->SetAnimation(nullptr);
    stub->cacheEntry = entry;
    if (stub->animationFile != nullptr) {
        MarrowFile* old = stub->animationFile;  // a stub loaded twice holds one file
        stub->animationFile = nullptr;
        old->RemoveReference();
    }
    stub->animationFile = file;
    if (!loadNow) {
        return;  // decoded when the step plays
    }
    manager->LoadFileStubFromMemory(entry->data, entry->size, file, false);
    TakeFirstAnimation(file, stub);
    if (stub->animationData != nullptr) {
        // Every request of this path shares the registry's one file object:
        // the image this stub samples must outlive the cached stubs that
        // decode into the same file and free it when their controls end.
        ++decodedUsers[file];
    }
    stub->animationFile = nullptr;
    stub->cacheEntry = nullptr;  // the data is the stub's own now, not the cache's
    file->RemoveReference();
}

void TrainerAnimationLoader::RegisterStep(ExerciseStep* step, float clockOffset) {
    steps.emplace_back(step, clockOffset);
}

void TrainerAnimationLoader::Start() {
    DestroyCurrent();
    DestroyLast();
    if (model != nullptr) {
        model->StopAllAnimations();
        model->clock = 0.0f;
    }
}

void TrainerAnimationLoader::Stop() {
    if (model != nullptr) {
        model->StopAllAnimations();
    }
    DestroyCurrent();
    DestroyLast();
    steps.clear();
}

void TrainerAnimationLoader::CreateAnimationControl(ExerciseStep* step) {
    if (model == nullptr || step == nullptr) {
        return;
    }
    // A step played again while its control still runs (the clock went
    // back) ends that control first: keeping it, its end would free the
    // data the new control samples.
    if (step == lastStep) {
        DestroyLast();
    }
    if (step == currentStep) {
        DestroyCurrent();
    }
    AnimationStub& stub = step->animationStub;
    if (stub.animationData == nullptr && stub.cacheEntry != nullptr && stub.animationFile != nullptr) {
        {
            SecondBank bank;
            MarrowResourceManager::Instance()->LoadFileStubFromMemory(stub.cacheEntry->data, stub.cacheEntry->size,
                                                                      stub.animationFile, false);
        }
        if (!stub.animationFile->IsLoaded() || stub.animationFile->GetAnimationDataCount() == 0) {
            return;  // the current control stays
        }
        TakeFirstAnimation(stub.animationFile, &stub);
        if (stub.animationData != nullptr) {
            ++decodedUsers[stub.animationFile];
            if (step->repetitionSeconds > 0.0f) {
                step->speedFactor = stub.animationData->GetDuration() / step->repetitionSeconds;
            }
        }
    }
    if (stub.animationData != nullptr) {
        AnimationControl* control = model->PlayAnimation(*stub.animationData, nullptr);
        control->SetWeight(1.0f);
        control->SetLoopCount(step->repetitions);
        control->SetSpeed(step->speedFactor);
        control->SetLocalClock(0.0f);
        DestroyLast();
        lastControl = currentControl;
        lastStep = currentStep;
        currentStep = step;
        currentControl = control;
        return;
    }
    DestroyCurrent();
}

void TrainerAnimationLoader::SetClock(float time, unsigned long index, bool stepChanged) {
    if (model == nullptr) {
        return;
    }
    const bool hadControl = currentControl != nullptr;
    if ((currentControl == nullptr || stepChanged) && index < steps.size()) {
        CreateAnimationControl(steps[index].first);
        if (!hadControl && currentControl != nullptr) {
            currentControl->SetWeight(1.0f);
        }
    }
    if (currentControl != nullptr && index + 1 < steps.size()) {
        AnimationControl& c = *currentControl;
        const float duration = c.GetLocalDuration();
        const float elapsed = float(c.GetLoopIndex()) * duration + c.GetLocalClock();
        const float animationLeft = float(c.GetLoopCount()) * duration - elapsed;
        const float clockLeft = -steps[index + 1].second - time;
        // Within the last tenth of a second of either, the speed is frozen.
        if (animationLeft >= 0.1f && clockLeft >= 0.1f) {
            c.SetSpeed(animationLeft / clockLeft);
        }
    }
    model->clock = time;
}

void TrainerAnimationLoader::UpdateBlending(float dt) {
    if (lastControl == nullptr) {
        return;
    }
    const float blendTime = settings != nullptr ? settings->animationBlendTime : 0.0f;
    const float weight = lastControl->GetWeight();
    // A blend time that is not a positive number ends the fade at once.
    const float w = std::isfinite(blendTime) && blendTime > 0.0f ? weight - dt / blendTime : 0.0f;
    // A weight within float noise of 0 is 0: T 0.3 at 0.1 s frames ends in the third.
    if (weight == 0.0f || !(w > Math::ZERO_TOLERANCE)) {
        DestroyLast();
        if (currentControl != nullptr) {
            currentControl->SetWeight(1.0f);
        }
        return;
    }
    lastControl->SetWeight(w);
    if (currentControl == nullptr) {
        DestroyLast();
        if (model != nullptr) {
            model->Update(0.0f);
        }
        return;
    }
    currentControl->SetWeight(1.0f - w);
}

void TrainerAnimationLoader::Destroy(AnimationControl*& control, ExerciseStep* step) {
    if (control == nullptr || model == nullptr) {
        return;
    }
    if (model->GetFirstControl() != nullptr) {
        model->StopAnimation(control);
    }
    control = nullptr;
    if (step == nullptr) {
        return;
    }
    AnimationStub& stub = step->animationStub;
    if (stub.cacheEntry != nullptr && stub.animationData != nullptr) {
        MarrowFile* file = stub.animationFile;
        stub.DeleteAnimation();
        auto it = decodedUsers.find(file);
        if (it != decodedUsers.end() && --it->second > 0) {
            return;  // another stub's control still samples this image
        }
        if (it != decodedUsers.end()) {
            decodedUsers.erase(it);
        }
        if (file != nullptr) {
            file->Clear();
        }
    }
}

void TrainerAnimationLoader::DestroyCurrent() {
    Destroy(currentControl, currentStep);
    if (currentControl == nullptr) {
        currentStep = nullptr;
    }
}

void TrainerAnimationLoader::DestroyLast() {
    Destroy(lastControl, lastStep);
    if (lastControl == nullptr) {
        lastStep = nullptr;
    }
}

void TrainerAnimationLoader::Exit() {
    DestroyLast();
    DestroyCurrent();
    model = nullptr;
    for (auto it = cache.Begin(); it != cache.End(); ++it) {
        AnimationCacheEntry* entry = it.GetValue();
        delete[] entry->data;
        delete entry;
    }
    cache.Clear();
    decodedUsers.clear();
}

const AnimationCacheEntry* TrainerAnimationLoader::FindCacheEntry(const String& name) const {
    auto it = cache.Find(name);
    return it == cache.End() ? nullptr : it.GetValue();
}

int TrainerAnimationLoader::GetDecodedUsers(const MarrowFile* file) const {
    auto it = decodedUsers.find(file);
    return it == decodedUsers.end() ? 0 : it->second;
}
