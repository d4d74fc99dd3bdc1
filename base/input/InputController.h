#pragma once
// Reads inputs by 32-bit id (high 16 bits group, low 16 bits input) through a
// prioritised list of named mappers: the first mapper that serves the id
// answers; a disabled one answers 0. Main thread only.
//
// The controller does not own mappers while they stay registered: replacing a
// name drops the old mapper without deleting it, and destruction deletes
// none. UnregisterInputMapper deletes the mapper.
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "base/input/InputMapper.h"

#include <map>
#include <vector>

class InputController : public Singleton<InputController, 4> {
public:
    InputController();
    ~InputController() override;

    bool Init();  // true
    bool Exit();  // false

    void RegisterInputMapper(const char* name, InputMapper* mapper);
    void UnregisterInputMapper(const char* name);
    InputMapper* FindInputMapper(const char* name) const;

    void SetEnabled(const char* name, bool enabled);
    void SetEnabled(bool enabled);
    bool IsInputMapperEnabled(const char* name) const;

    // 0.0 when no mapper serves the id.
    float ReadInput(unsigned id, int player, int param);
    // Whether ReadInput's answer for the id comes from an enabled mapper:
    // false when none serves it or the one that does is disabled (its 0.0
    // then says nothing of the input).
    bool IsInputEnabled(unsigned id, int player, int param);
    void Update(float dt);

    // "group/input" names: the group part (before the first '/') also names
    // the group id >> 16. Later calls overwrite.
    void SetInputId(const char* name, unsigned id);
    // The first name (in name order) recorded for the id, else "unknown".
    const char* GetInputName(unsigned id) const;

    // Fills the lookup list in name order, then sorts it stably by priority.
    void SyncLookupTable();
    static bool SortInputMappers(const InputMapper* a, const InputMapper* b);

    // Mappers in the order ReadInput asks them.
    const std::vector<InputMapper*>& GetLookup() const { return lookup; }
    // Group number of a group name; false when unknown.
    bool FindGroupId(const char* groupName, unsigned& group) const;
    bool FindInputId(const char* name, unsigned& id) const;

private:
    std::map<String, InputMapper*> mappers;
    std::vector<InputMapper*> lookup;
    std::map<String, unsigned> groupIds;
    std::map<String, unsigned> inputIds;
};
