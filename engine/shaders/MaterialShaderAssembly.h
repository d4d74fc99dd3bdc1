#pragma once
// Turns a model file's material description into a (material, shader) pair
// through a chain of callbacks, newest first; the last resort is a plain
// colour material with ColorShader. Locked: loader threads assemble too; the
// callbacks run outside the lock.
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/String.h"
#include "base/core/Variant.h"
#include "platform/os/OSTypes.h"

class ShaderMaterial;
class Shader;

class MaterialShaderAssembly {
public:
    struct DescriptionEntry {
        String key;
        String name;
        Variant value;
    };
    struct Description {
        String modelName;
        String meshName;
        String materialName;
        std::vector<DescriptionEntry> entries;
        // Names the material name and entries as they are: a producer that
        // hands them to many assemblies (one material record, many batches)
        // gives them a serial of their own (NewSerial) and a new one if it
        // changes them, so that an assembler may keep what it reads of them.
        // 0: not named, read each time.
        u64 serial = 0;
    };
    using Callback = Delegate<bool, const Description&, ShaderMaterial*&, Shader*&>;

    // Appends the default callback.
    static void Init();
    static void Exit();
    static void AddAssemblyCallback(Callback* callback);
    // Returns once no other thread runs the callback any more, so its owner
    // may be destroyed then. A callback may remove itself.
    static void RemoveAssemblyCallback(Callback* callback);
    // Asks the callbacks from the last added to the first; false when none claims it.
    static bool AssembleFromDescription(const Description& description, ShaderMaterial*& material, Shader*& shader);
    // ColorShader with a new ColorShaderMaterial.
    static bool DefaultAssemblyCallback(const Description& description, ShaderMaterial*& material, Shader*& shader);
    static size_t GetCallbackCount();
    // A serial no description has had in this run (never 0).
    static u64 NewSerial();
};
