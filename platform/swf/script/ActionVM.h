#pragma once
// Runs action blocks (the bodies of tag 12) record by record through the
// rows of Actions.def. Every operand, constant index, register and jump is
// checked against its block; a bad record ends the block. The stack holds
// at most MaxStack values, reading past its bottom gives undefined, and one
// play step runs at most StepBudget actions.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ScriptValue.h"

namespace swf::script {

class ActionVM {
public:
    // How a block ended.
    enum class Result : uint8_t {
        Done,         // End record or the end of the block
        BadRecord,    // an operand, index or jump outside its block
        UnknownCode,  // a code with no row
        NotHandled,   // a row this VM does not run yet
        StackLimit,   // more than MaxStack values
        Budget,       // StepBudget actions this step
    };
    static constexpr std::size_t MaxStack = 65536;
    static constexpr uint32_t StepBudget = 1000000;
    static constexpr int Registers = 4;

    using TraceSink = void (*)(void* user, const char* text);

    explicit ActionVM(void* context);

    void SetTraceSink(TraceSink sink, void* user);
    // Starts a play step: the action budget is full again.
    void BeginStep() { actions_ = 0; }
    Result Run(const uint8_t* block, std::size_t size);

    // The variable of that name, or null.
    const ScriptValue* Variable(const char* name) const;
    uint32_t ActionsThisStep() const { return actions_; }
    uint32_t BlocksEnded() const { return blocksEnded_; }  // blocks ended by anything but Done

private:
    struct Variable_ {
        String name;
        ScriptValue value;
    };
    Result Execute(const uint8_t* block, std::size_t size);
    bool Push(ScriptValue value);
    ScriptValue Pop();
    ScriptValue& Find(const String& name);
    bool ReadPool(const uint8_t* data, std::size_t length);
    bool PushItems(const uint8_t* data, std::size_t length);

    void* context_;
    Vector<ScriptValue> stack_;
    Vector<const char*> pool_;
    Vector<Variable_> variables_;  // in order of definition
    ScriptValue registers_[Registers];
    TraceSink trace_ = nullptr;
    void* traceUser_ = nullptr;
    uint32_t actions_ = 0;
    uint32_t blocksEnded_ = 0;
    bool stackFull_ = false;
};

}  // namespace swf::script
