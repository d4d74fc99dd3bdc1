#pragma once
// Plays the trainer's exercise steps: one animation control per step on the
// model's sampler, looped once per repetition, its speed re-fitted on every
// clock so that the last loop ends when the next step starts, and a linear
// cross-fade from the previous step's control over the settings' blend time.
//
// Packed animation files ("mrwz", "mrrz") are read once into the cache as raw
// bytes and decoded only when their step becomes current; names beyond the
// cache's 512 are decoded at once and keep their data. Two steps may hold
// data decoded into one file object (a path resolved before loading shares
// the registry's object); its decoded image is cleared only when the last
// stub holding data from it lets go, so a live control never samples freed
// memory.
#include <map>
#include <utility>
#include <vector>

#include "base/core/String.h"
#include "base/memory/HashTable.h"
#include "base/memory/StringCalcHash.h"

class AnimatedModel;
class AnimationCacheEntry;
class AnimationControl;
class AnimationStub;
class ExerciseStep;
class MarrowFile;
class TrainerSettings;

class TrainerAnimationLoader {
public:
    static constexpr unsigned short kCacheSlots = 512;

    TrainerAnimationLoader();
    ~TrainerAnimationLoader();  // Exit
    TrainerAnimationLoader(const TrainerAnimationLoader&) = delete;
    TrainerAnimationLoader& operator=(const TrainerAnimationLoader&) = delete;

    // Neither owned; a null model makes every operation do nothing.
    void Initialize(AnimatedModel* model, const TrainerSettings* settings);
    // "[ANIM]/" + name.
    void LoadExerciseAnimation(const String& name, AnimationStub*& stub, bool loadNow);
    // "[WO_CHAR]/" + model name + "/FaceAnimations/" + name.
    void LoadFaceAnimation(const String& name, AnimationStub*& stub, bool loadNow);
    // The stub's data must already be deleted. Only a file's first animation is used.
    void LoadAnimation(const String& name, const String& path, AnimationStub*& stub, bool loadNow);

    void RegisterStep(ExerciseStep* step, float clockOffset);
    void Start();
    void Stop();
    void SetClock(float time, unsigned long index, bool stepChanged);
    void UpdateBlending(float dt);
    void CreateAnimationControl(ExerciseStep* step);
    void DestroyCurrent();
    void DestroyLast();
    // Controls destroyed, model forgotten, cache freed.
    void Exit();

    AnimationControl* GetCurrentControl() const { return currentControl; }
    AnimationControl* GetLastControl() const { return lastControl; }
    ExerciseStep* GetCurrentStep() const { return currentStep; }
    ExerciseStep* GetLastStep() const { return lastStep; }
    const std::vector<std::pair<ExerciseStep*, float>>& GetSteps() const { return steps; }
    unsigned GetCacheEntryCount() const { return cache.GetNumEntries(); }
    // Null when the name has no entry.
    const AnimationCacheEntry* FindCacheEntry(const String& name) const;
    // Stubs holding data decoded from the cache into this file object.
    int GetDecodedUsers(const MarrowFile* file) const;

private:
    void Destroy(AnimationControl*& control, ExerciseStep* step);
    // The stub's data from its file's first animation when it targets the model.
    void TakeFirstAnimation(MarrowFile* file, AnimationStub* stub) const;
    // The whole file in a 32-byte aligned buffer, zero-filled to a multiple
    // of 32 bytes (the caller's to delete[]); null when unreadable.
    static unsigned char* ReadPackedFile(const MarrowFile& file, unsigned& length);
    // The entry of a packed file read into the cache; null when unreadable.
    AnimationCacheEntry* ReadIntoCache(const String& name, const MarrowFile& file);
    // A packed file the full cache cannot take, decoded into the stub at once.
    void DecodeUncached(MarrowFile* file, AnimationStub* stub);

    HashTable<String, AnimationCacheEntry*, StringCalcHash, unsigned short> cache;
    std::vector<std::pair<ExerciseStep*, float>> steps;
    AnimationControl* currentControl = nullptr;
    AnimationControl* lastControl = nullptr;
    ExerciseStep* lastStep = nullptr;
    ExerciseStep* currentStep = nullptr;
    AnimatedModel* model = nullptr;
    const TrainerSettings* settings = nullptr;
    std::map<const MarrowFile*, int> decodedUsers;
};
