/*
 * Holds the language-neutral half of a script: its file is read into a zero-terminated buffer and
 * handed to the virtual Load, which a concrete interpreter supplies. The stored file name lets
 * ReLoad repeat that path. Calls with a parameter array go through the interpreter's virtuals in a
 * fixed order: prepare, push, call, pop, close.
 */
#include "base/scripting/Script.h"

#include "base/files/FileBuffer.h"
#include "base/files/StdFile.h"

Script::Script() : loaded(false) {}

// ownerSlot is not copied and stays null, so deleting the copy leaves the original owner's pointer
// alone.
Script::Script(const Script& other) : fileName(other.fileName), name(other.name), loaded(other.loaded) {}

Script::~Script() {
    if (ownerSlot != nullptr && *ownerSlot == this) *ownerSlot = nullptr;
    // The derived part is already destroyed here, so the callback must not call the script's pure
    // virtual methods.
    if (onDestroy != nullptr) onDestroy(this);
    // Not during the manager's own destruction (it empties its list itself).
    if (ScriptManager* manager = ScriptManager::instance.load()) manager->RemoveScriptFromList(this);
}

bool Script::LoadFile(const char* path) {
    StdFile file(path, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return false;
    // At 0xFFFFFFFF, length + 1 would wrap to 0, hence the bound below.
    const u32 length = file.Length();
    // The length comes from the file: a text the heap cannot hold is refused.
    u8* buffer = length < 0xFFFFFFFFu ? AllocFileBuffer(length + 1) : nullptr;
    if (buffer == nullptr) {
        file.Close();
        return false;
    }
    const u32 got = length > 0 ? file.Read(buffer, length) : 0;
    // After a short read the text ends at what arrived: length 10 with got 7 puts the zero at
    // index 7.
    buffer[got < length ? got : length] = 0;
    file.Close();
    // Stored first so that messages of this load carry the file's name.
    fileName.CopyFrom(path);
    const bool result = Load(buffer, got < length ? got : length);
    FreeFileBuffer(buffer);
    loaded = true;
    return result;
}

bool Script::ReLoad() {
    if (!loaded) return false;
    // A copy, because LoadFile writes fileName while still holding the path pointer.
    const String path = fileName;
    return LoadFile(path.c_str());
}

bool Script::CallHelper2<int, ScriptParameter*, int>::Call(Script* script, const char* function, int* result,
                                                         ScriptParameter* parameters, int count) {
    if (!script->PreCallFunc(function)) return false;
    for (int i = 0; i < count && parameters != nullptr; ++i) {
        const ScriptParameter& p = parameters[i];
        switch (p.type) {
            case ScriptParameter::TYPE_INT: script->PushParameter(p.value.i); break;
            case ScriptParameter::TYPE_FLOAT: script->PushParameter(p.value.f); break;
            case ScriptParameter::TYPE_BOOL: script->PushParameter(p.value.b); break;
            case ScriptParameter::TYPE_STRING: script->PushParameter(p.value.text != nullptr ? p.value.text : ""); break;
            case ScriptParameter::TYPE_STRING_VECTOR: script->PushParameter(p.texts); break;
            case ScriptParameter::TYPE_INT_VECTOR: script->PushParameter(p.ints); break;
            case ScriptParameter::TYPE_FLOAT_VECTOR: script->PushParameter(p.floats); break;
            default: break;
        }
    }
    const bool ok = script->CallFunc(true);
    // Popped before PostCallFunc closes the call, and also after a failed one.
    if (result != nullptr) script->PopReturnValue(result);
    script->PostCallFunc();
    return ok;
}
