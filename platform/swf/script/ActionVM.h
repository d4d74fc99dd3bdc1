#pragma once
// Runs action blocks (the bodies of tag 12) record by record through the
// rows of Actions.def, with the object model of ObjectHeap: functions with
// their scope chain and their block's constant pool, objects, arrays, the
// timelines' variables (the members of each timeline's clip object) and the
// built-ins of _global. Every operand, constant index, register and jump is
// checked against its block, function bodies must lie inside theirs; a bad
// record ends the block. The stack holds at most MaxStack values, reading
// past its bottom gives undefined; calls nest at most MaxCallDepth deep and
// one play step does at most StepBudget units of work (calls included): each
// action is one unit, and an action that walks elements, members, children
// or text adds what it walks, so no single action runs unbounded; a string
// holds at most MaxStringLength UTF-8 units, a longer result is an error.
// Each of these ends the whole block.
#include <cstddef>
#include <cstdint>

#include "platform/swf/SwfMemory.h"
#include "platform/swf/script/ObjectHeap.h"
#include "platform/swf/script/ScriptValue.h"

class PlatformPlayer;
class ScriptThread;
class SObject;

namespace swf::script {

class ActionVM {
public:
    // How a block ended.
    enum class Result : uint8_t {
        Done,         // End record or the end of the block
        BadRecord,    // an operand, index, jump or body outside its block
        UnknownCode,  // a code with no row
        NotHandled,   // a row this VM does not run
        StackLimit,   // more than MaxStack values
        Budget,       // StepBudget units of work this step
        CallDepth,    // calls nested deeper than MaxCallDepth
        StringLimit,  // a string longer than MaxStringLength
    };
    static constexpr std::size_t MaxStack = 65536;
    static constexpr uint32_t StepBudget = 1000000;
    static constexpr int Registers = 4;
    static constexpr int MaxCallDepth = 256;
    static constexpr std::size_t MaxArrayLength = 1u << 20;
    static constexpr std::size_t MaxStringLength = 1u << 20;
    static constexpr std::size_t TextPerUnit = 32;  // bytes of text made or scanned per unit of work

    using TraceSink = void (*)(void* user, const char* text);

    // Without a player the VM keeps one timeline object of its own (tests).
    explicit ActionVM(void* context, PlatformPlayer* player = nullptr);
    ~ActionVM();
    // Drops every value the VM holds and frees every object (the instance goes).
    void Shutdown();
    ActionVM(const ActionVM&) = delete;
    ActionVM& operator=(const ActionVM&) = delete;

    void SetTraceSink(TraceSink sink, void* user);
    // Starts a play step: the budget is full again.
    void BeginStep() {
        actions_ = 0;
        if (depth_ == 0) {
            abort_ = Result::Done;
        }
    }
    // Runs a block on a timeline (null: the VM's own).
    Result Run(const uint8_t* block, std::size_t size, ScriptObject* timeline = nullptr);
    // Calls a function value; undefined when it is none or the call ended early.
    ScriptValue Call(const ScriptValue& function, const ScriptValue& self, const ScriptValue* args, std::size_t count);
    // Calls obj[name] with obj as this, when it is a function; false when there is none.
    bool CallMember(ScriptObject* object, const char* name, const ScriptValue* args = nullptr, std::size_t count = 0);

    // The variable of that name on the VM's own timeline, or null.
    const ScriptValue* Variable(const char* name) const;
    uint32_t ActionsThisStep() const { return actions_; }
    uint32_t BlocksEnded() const { return blocksEnded_; }  // blocks ended by anything but Done
    Result LastResult() const { return last_; }

    // Objects.
    ObjectHeap& Heap() { return heap_; }
    void InitGlobals();  // the global object and the built-ins; once
    bool GlobalsReady() const { return global_ != nullptr; }
    ScriptObject* Global() const { return global_; }
    ScriptObject* NewPlainObject();  // prototype Object.prototype; count 0
    ScriptObject* NewArray();        // prototype Array.prototype; count 0
    ScriptObject* NewFunction(int builtin) { return NewNative(builtin); }  // a native function; count 0
    ScriptObject* ClipObject(ScriptThread* thread);  // made on first use, held by the timeline
    ScriptObject* TextObject(SObject* text);         // likewise for edit texts
    ScriptValue Undefined() const { return ScriptValue(context_); }
    ScriptValue Text(const char* text) const { return ScriptValue::Text(context_, text); }
    ScriptValue Number(double n) const { return ScriptValue::Number(context_, n); }
    ScriptValue Value(ScriptObject* object) const { return ScriptValue::Object(context_, object); }

    // Members as scripts see them (prototypes, array indices, clip properties).
    ScriptValue GetMember(const ScriptValue& object, const char* name);
    void SetMember(const ScriptValue& object, const char* name, ScriptValue value);
    // Conversions that may look into objects (arrays join, clips give their path).
    String ToText(const ScriptValue& value, int depth = 0);
    double ToNumber(const ScriptValue& value);
    // An object's primitive: its valueOf when that gives one, else its text.
    ScriptValue ToPrimitive(const ScriptValue& value);

    // Work done by the running action; false (and the block ends) once the
    // step's budget is spent.
    bool Work(std::size_t units);
    bool WorkText(std::size_t bytes) { return Work(bytes / TextPerUnit); }
    // False (and the block ends) for a string past MaxStringLength.
    bool FitsString(std::size_t length);

    // The clip a target path ("a.b", "/a/b", "_root.a") names from a timeline, or null.
    ScriptObject* Target(ScriptObject* timeline, const char* path);

    // Intervals: the due ones run once each; now in milliseconds.
    void RunIntervals(uint32_t now);
    uint32_t Now() const;
    void SetSeed(uint32_t seed) { seed_ = seed ? seed : 1; }

    // Key and Mouse listeners (the members of Key and Mouse's listener lists).
    void KeyEvent(int code, bool down);
    void MouseEvent(const char* handler);
    int LastKey() const { return lastKey_; }

private:
    struct Frame;
    struct Interval {
        uint32_t id;
        ScriptValue function;
        ScriptValue self;
        Vector<ScriptValue> args;
        uint32_t period;
        uint32_t due;
    };
    Result Execute(const uint8_t* block, std::size_t size, Frame& frame);
    ScriptValue CallFunction(ScriptObject* function, const ScriptValue& self, const ScriptValue* args,
                             std::size_t count, bool construct);
    ScriptValue CallBuiltin(ScriptObject* function, const ScriptValue& self, const ScriptValue* args,
                            std::size_t count, bool construct);
    ScriptValue Construct(const ScriptValue& constructor, const ScriptValue* args, std::size_t count);
    bool Push(ScriptValue value);
    // The two values on top are numbers of this frame.
    bool TwoNumbers() const {
        const std::size_t n = stack_.size();
        return n >= base_ + 2 && stack_[n - 1].GetType() == ScriptValue::Type::Number &&
               stack_[n - 2].GetType() == ScriptValue::Type::Number;
    }
    ScriptValue Pop();
    bool ReadPool(const uint8_t* data, std::size_t length, Vector<const char*>& pool);
    bool PushItems(const uint8_t* data, std::size_t length, Frame& frame);
    bool DefineFunction(const uint8_t* data, std::size_t length, std::size_t bodyStart, std::size_t blockSize,
                        const uint8_t* block, Frame& frame, std::size_t& skip);
    // The text of a name value: its own for strings, else converted into scratch.
    const char* Name(const ScriptValue& value, String& scratch);
    ScriptValue GetVariable(Frame& frame, const char* name);
    void SetVariable(Frame& frame, const char* name, ScriptValue value);
    ScriptObject* FindTarget(Frame& frame, const ScriptValue& target);
    ScriptObject* NewNative(int builtin);
    void AddMethod(ScriptObject* object, const char* name, int builtin);
    ScriptValue Lookup(ScriptObject* object, const char* name, bool& found);
    void FsCommand2(Frame& frame);
    void Timeline(Frame& frame, uint8_t code, const uint8_t* data, std::size_t length);
    void Goto(ScriptThread* thread, const ScriptValue& frame, bool play);
    double Random();
    static bool IsCallableValue(const ScriptValue& v);
    ScriptValue Sort(ScriptObject* array, const ScriptValue* args, std::size_t count);
    // Appends the array's elements as text, separated, within the budget and the string limit.
    void JoinInto(String& out, ScriptObject* array, const String& separator, int depth);

    ObjectHeap heap_;  // first: the objects outlive every value below
    void* context_;
    PlatformPlayer* player_;
    Vector<ScriptValue> stack_;
    ScriptObject* global_ = nullptr;  // counted by the VM
    ScriptObject* objectProto_ = nullptr;
    ScriptObject* arrayProto_ = nullptr;
    ScriptObject* stringProto_ = nullptr;
    ScriptObject* clipProto_ = nullptr;
    ScriptObject* textProto_ = nullptr;
    ScriptObject* functionProto_ = nullptr;
    ScriptObject* key_ = nullptr;
    ScriptObject* mouse_ = nullptr;
    ScriptObject* own_ = nullptr;  // the VM's own timeline object
    Vector<Interval> intervals_;
    uint32_t nextInterval_ = 1;
    TraceSink trace_ = nullptr;
    void* traceUser_ = nullptr;
    uint32_t actions_ = 0;
    uint32_t blocksEnded_ = 0;
    int depth_ = 0;
    int running_ = 0;  // blocks running (Run inside Run: a handler's block)
    std::size_t base_ = 0;  // the running frame's bottom of the stack
    Result abort_ = Result::Done;  // set by a nested call to end the outermost block
    Result last_ = Result::Done;
    bool stackFull_ = false;
    uint32_t seed_ = 1;
    int lastKey_ = 0;
    uint8_t keysDown_[32] = {};
};

}  // namespace swf::script
