/*
 * Runs action blocks on a stack machine whose objects live in heap_. Run sets up a Frame for a
 * block and Execute steps through its records; calls made by the script go through CallFunction,
 * which builds a new Frame over an activation object and enters Execute again. Blocks and calls
 * share one value stack, and base_ marks where the current one's part begins, so both save and
 * restore it. A limit that is hit is recorded in abort_, which Execute checks before each action,
 * so nested calls unwind without exceptions. Host code enters through Run, Call and CallMember.
 */
#include "platform/swf/script/ActionVM.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/ScriptThread.h"
#include "platform/swf/script/ActionCodes.h"
#include "platform/swf/script/Builtins.h"

namespace swf::script {

namespace {

// Reads little-endian bytes without a length check; the caller must have made sure that they are
// there.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The casts come before the shifts so that a top byte of 0x80 or more is not shifted into the sign
// bit of an int.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The NUL-terminated text at data[pos] inside length bytes; the position after it, or 0.
std::size_t TextEnd(const uint8_t* data, std::size_t pos, std::size_t length) {
    // This test also covers actions without a payload, whose data is null and length 0. Zero can
    // stand for "no text" because a text that is found ends at position 1 or later: "ab" at
    // position 4 gives 7.
    if (pos >= length) {
        return 0;
    }
    const void* nul = std::memchr(data + pos, 0, length - pos);
    return nul == nullptr ? 0 : std::size_t(static_cast<const uint8_t*>(nul) - data) + 1;
}

// The texts of one fscommand2 call. The usual few are built in place on the
// stack, so the list costs no allocation; a longer call takes a vector. Every
// text takes the context's allocator.
class FsCommandTexts {
public:
    // The command name takes one of these places, so seven arguments still fit without the vector.
    static constexpr std::size_t kInline = 8;

    // The choice between stack and vector is made once, from the announced count. An inline list
    // must not get more texts than that, since Add does not check the room in raw_.
    FsCommandTexts(void* context, std::size_t count)
        : context_(context), heap_(Allocator<String>(context)), inline_(count <= kInline) {
        if (!inline_) {
            heap_.reserve(count);
        }
    }
    // The raw bytes do not destroy the strings built in them, so that is done here, last built
    // first. In vector mode heap_ takes care of its own.
    ~FsCommandTexts() {
        if (inline_) {
            for (std::size_t i = count_; i > 0; --i) {
                Slot(i - 1)->~String();
            }
        }
    }
    // Copying the raw bytes would give two lists that both destroy the same strings.
    FsCommandTexts(const FsCommandTexts&) = delete;
    FsCommandTexts& operator=(const FsCommandTexts&) = delete;

    void Add(const char* data, std::size_t length) {
        if (inline_) {
            // count_ is raised only after the string is built. If its allocation throws, the
            // destructor leaves the unbuilt place alone.
            new (Slot(count_)) String(data, length, Allocator<char>(context_));
        } else {
            heap_.emplace_back(data, length, Allocator<char>(context_));
        }
        ++count_;
    }
    void Add(String&& text) {
        if (inline_) {
            new (Slot(count_)) String(std::move(text));
        } else {
            heap_.push_back(std::move(text));
        }
        ++count_;
    }
    const String* Data() const { return inline_ ? Slot(0) : heap_.data(); }
    std::size_t Size() const { return count_; }

private:
    String* Slot(std::size_t i) { return std::launder(reinterpret_cast<String*>(raw_)) + i; }
    const String* Slot(std::size_t i) const { return std::launder(reinterpret_cast<const String*>(raw_)) + i; }

    alignas(String) unsigned char raw_[kInline * sizeof(String)];
    void* context_;
    Vector<String> heap_;
    bool inline_;
    std::size_t count_ = 0;
};

const char* TypeName(const ScriptValue& v) {
    switch (v.GetType()) {
        case ScriptValue::Type::Undefined: return "undefined";
        case ScriptValue::Type::Boolean: return "boolean";
        case ScriptValue::Type::Number: return "number";
        case ScriptValue::Type::String: return "string";
        // Null answers "object", as typeof does in ECMAScript; it has no object behind it, so it
        // must not reach the case below.
        case ScriptValue::Type::Null: return "object";
        case ScriptValue::Type::Object: {
            const ObjectKind k = v.AsObject()->kind;
            return k == ObjectKind::Function || k == ObjectKind::Native ? "function"
                   : k == ObjectKind::Clip                              ? "movieclip"
                                                                        : "object";
        }
    }
    return "undefined";
}

// The object test has to come first, because kind is read through AsObject.
bool IsCallable(const ScriptValue& v) {
    return v.IsObject() && (v.AsObject()->kind == ObjectKind::Function || v.AsObject()->kind == ObjectKind::Native);
}

}  // namespace

// One running block or function call.
struct ActionVM::Frame {
    // Registers belong to the frame, so a called function starts with its own undefined ones and
    // cannot change those of its caller.
    explicit Frame(void* c)
        : self(c), pool(Allocator<const char*>(c)), own(Allocator<ScriptValue>(c)),
          registers{ScriptValue(c), ScriptValue(c), ScriptValue(c), ScriptValue(c)}, result(c) {}
    ScriptObject* scope = nullptr;     // innermost scope, held by the caller
    ScriptObject* timeline = nullptr;  // the clip object timeline actions act on
    ScriptValue self;
    Vector<const char*> pool;
    Vector<ScriptValue> own;                 // pool values of a pool this frame read itself
    Vector<ScriptValue>* values = &own;      // the pool's strings as values, made on first use
    ScriptValue registers[Registers];
    ScriptValue result;
    // Tells a Return action from a body that just ran to its end; CallFunction gives undefined in
    // the second case.
    bool returned = false;
};

ActionVM::ActionVM(void* context, PlatformPlayer* player)
    : heap_(context),
      context_(context),
      player_(player),
      stack_(Allocator<ScriptValue>(context)),
      intervals_(Allocator<Interval>(context)) {}

ActionVM::~ActionVM() { Shutdown(); }

void ActionVM::Shutdown() {
    // Values outside objects go first, then every object whatever its count.
    stack_.clear();
    intervals_.clear();
    heap_.FreeAll();
}

void ActionVM::SetTraceSink(TraceSink sink, void* user) {
    trace_ = sink;
    traceUser_ = user;
}

// Looks in own_, the same object Run takes as the timeline when it gets none. Null means either
// that there is no such object or that it has no member of that name.
const ScriptValue* ActionVM::Variable(const char* name) const { return own_ != nullptr ? own_->Find(name) : nullptr; }

// Charges work that one action does in bulk, such as copying a pool, against the same budget as
// the actions themselves. False means that the block is ending and the caller should leave the
// work undone.
bool ActionVM::Work(std::size_t units) {
    if (abort_ != Result::Done) {
        return false;
    }
    // Compares with the room left instead of adding, so a huge units value cannot overflow. With a
    // budget of 1000 and 990 used, 10 units pass and 11 end the script.
    if (units > StepBudget - std::min(actions_, StepBudget)) {
        actions_ = StepBudget;
        abort_ = Result::Budget;
        return false;
    }
    actions_ += uint32_t(units);
    return true;
}

bool ActionVM::FitsString(std::size_t length) {
    if (length <= MaxStringLength) {
        return true;
    }
    // The first reason for ending is kept; a later one does not overwrite it.
    if (abort_ == Result::Done) {
        abort_ = Result::StringLimit;
    }
    return false;
}

bool ActionVM::Push(ScriptValue value) {
    // The limit is on the whole stack, including values that belong to the blocks and calls below
    // this one.
    if (stack_.size() >= MaxStack) {
        return false;
    }
    stack_.push_back(std::move(value));
    return true;
}

ScriptValue ActionVM::Pop() {
    // Stops at base_, so a block that pops too much reads undefined instead of taking values of
    // the code that called it.
    if (stack_.size() <= base_) {
        return ScriptValue(context_);
    }
    ScriptValue v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

// Collects pointers into the block's bytes, not copies of the texts, so the block must stay in
// memory as long as a frame or function holds the pool. A text that runs past the record empties
// the pool again, so no half-read pool is left.
bool ActionVM::ReadPool(const uint8_t* data, std::size_t length, Vector<const char*>& pool) {
    pool.clear();
    if (length < 2) {
        return false;
    }
    const uint16_t count = U16(data);
    std::size_t pos = 2;
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t end = TextEnd(data, pos, length);
        if (end == 0) {
            pool.clear();
            return false;
        }
        pool.push_back(reinterpret_cast<const char*>(data + pos));
        pos = end;
    }
    return true;
}

ScriptObject* ActionVM::NewPlainObject() { return heap_.New(ObjectKind::Object, objectProto_); }
ScriptObject* ActionVM::NewArray() { return heap_.New(ObjectKind::Array, arrayProto_); }

// Makes the script object of a clip on first request and keeps it in thread->script, so later
// requests give the same object and scripts see one identity per clip.
ScriptObject* ActionVM::ClipObject(ScriptThread* thread) {
    if (thread == nullptr) {
        return nullptr;
    }
    if (thread->script == nullptr) {
        // Comes before the prototype is used, as a clip's object may be asked for before a block
        // has run.
        InitGlobals();
        ScriptObject* o = heap_.New(ObjectKind::Clip, clipProto_);
        o->clip = thread;
        RetainObject(o);  // the timeline's reference
        thread->script = o;
    }
    return thread->script;
}

ScriptObject* ActionVM::TextObject(SObject* text) {
    if (text == nullptr) {
        return nullptr;
    }
    if (text->script == nullptr) {
        InitGlobals();
        ScriptObject* o = heap_.New(ObjectKind::TextField, textProto_);
        o->text = text;
        // This reference belongs to text->script, which is a plain pointer and would not keep the
        // object alive by itself.
        RetainObject(o);
        text->script = o;
    }
    return text->script;
}

// Runs a block against a clip's object and reports how it ended. It can be entered again while
// another block runs, so the base and the counters are handled as nested state.
ActionVM::Result ActionVM::Run(const uint8_t* block, std::size_t size, ScriptObject* timeline) {
    InitGlobals();
    if (timeline == nullptr) {
        timeline = own_;
    }
    Frame frame(context_);
    frame.scope = timeline;
    frame.timeline = timeline;
    frame.self = Value(timeline);
    Result result;
    const std::size_t savedBase = base_;
    // Everything already on the stack is now out of reach for this block and is found untouched
    // when it ends.
    base_ = stack_.size();
    if (depth_ == 0 && running_ == 0) {
        abort_ = Result::Done;  // an end met outside any block is not this block's
    }
    // Counts blocks under way, while depth_ counts script functions. Call looks at both to tell
    // whether it was entered from outside.
    ++running_;
    try {
        result = Execute(block, size, frame);
        --running_;
    } catch (...) {
        --running_;
        // A failed allocation: the caller reports it, the block leaves nothing behind.
        stack_.erase(stack_.begin() + std::ptrdiff_t(base_), stack_.end());
        base_ = savedBase;
        abort_ = Result::Done;
        // CallFunction lowers depth_ only on a normal return, so an exception passing through it
        // leaves the count raised. It is set back here.
        depth_ = 0;
        throw;
    }
    // A limit hit inside a nested call is stored in abort_, whatever Execute itself returned, and
    // it takes precedence.
    if (abort_ != Result::Done) {
        result = abort_;
    }
    // A block started from within a script function leaves abort_ set, so the function that led to
    // it ends as well.
    if (depth_ == 0) {
        abort_ = Result::Done;
    }
    // Values left on the stack belong to this block only.
    stack_.erase(stack_.begin() + std::ptrdiff_t(base_), stack_.end());
    base_ = savedBase;
    if (result != Result::Done) {
        ++blocksEnded_;
    }
    last_ = result;
    // Sweeping waits until no script function is running.
    if (depth_ == 0) {
        heap_.MaybeSweep();
    }
    return result;
}

// Push items: false when an item is cut short, names a register or constant
// that does not exist, or the stack is full (stackFull set).
bool ActionVM::PushItems(const uint8_t* d, std::size_t length, Frame& frame) {
    std::size_t pos = 0;
    while (pos < length) {
        const uint8_t type = d[pos++];
        // Counted after the type byte, so each case compares it with the size of the item's value
        // alone.
        const std::size_t left = length - pos;
        ScriptValue v(context_);
        switch (type) {
            case 0: {
                const std::size_t end = TextEnd(d, pos, length);
                if (end == 0) {
                    return false;
                }
                v = ScriptValue::Text(context_, reinterpret_cast<const char*>(d + pos));
                pos = end;
                break;
            }
            case 1: {
                if (left < 4) {
                    return false;
                }
                const uint32_t bits = U32(d + pos);
                float f;
                std::memcpy(&f, &bits, 4);
                v = ScriptValue::Number(context_, f);
                pos += 4;
                break;
            }
            // Undefined has no case body because v starts out undefined.
            case 2: v = ScriptValue::Null(context_); break;
            case 3: break;
            case 4:
                // Both the index byte and its range are checked before the array is read.
                if (left < 1 || d[pos] >= Registers) {
                    return false;
                }
                v = frame.registers[d[pos++]];
                break;
            case 5:
                if (left < 1) {
                    return false;
                }
                v = ScriptValue::Boolean(context_, d[pos++] != 0);
                break;
            case 6: {
                if (left < 8) {
                    return false;
                }
                // Two little-endian words, the high one first.
                const uint64_t bits = uint64_t(U32(d + pos)) << 32 | U32(d + pos + 4);
                double n;
                std::memcpy(&n, &bits, 8);
                v = ScriptValue::Number(context_, n);
                pos += 8;
                break;
            }
            case 7:
                if (left < 4) {
                    return false;
                }
                // The cast to int32_t gives the word its sign: FFFFFFFF is pushed as -1, not
                // 4294967295.
                v = ScriptValue::Number(context_, double(int32_t(U32(d + pos))));
                pos += 4;
                break;
            case 8:
            case 9: {
                // Types 8 and 9 differ just in the width of the index, one byte against two; a
                // pool with more than 256 entries needs the wider one.
                const std::size_t width = type == 8 ? 1 : 2;
                if (left < width) {
                    return false;
                }
                const std::size_t index = type == 8 ? d[pos] : U16(d + pos);
                if (index >= frame.pool.size()) {
                    return false;
                }
                Vector<ScriptValue>& values = *frame.values;
                // The sizes differ on the first use of a pool; then one undefined place is made
                // per entry. Texts are turned into values one by one, when first pushed.
                if (values.size() != frame.pool.size()) {
                    values.assign(frame.pool.size(), Undefined());
                }
                // An undefined place means that this constant has not been made yet. Later pushes
                // of the same index reuse the value.
                if (values[index].GetType() != ScriptValue::Type::String) {
                    values[index] = ScriptValue::Text(context_, frame.pool[index]);
                }
                v = values[index];
                pos += width;
                break;
            }
            default:
                return false;
        }
        if (!Push(std::move(v))) {
            // Lets the caller tell a full stack from a malformed record, as both come back as
            // false. The caller clears the flag beforehand.
            stackFull_ = true;
            return false;
        }
    }
    return true;
}

bool ActionVM::DefineFunction(const uint8_t* d, std::size_t length, std::size_t bodyStart, std::size_t blockSize,
                              const uint8_t* block, Frame& frame, std::size_t& skip) {
    // The record holds the name, a parameter count, that many names and the body size, with the
    // texts ended by NUL. The body begins right after the record, at bodyStart.
    std::size_t pos = TextEnd(d, 0, length);
    if (pos == 0 || length - pos < 2) {
        return false;
    }
    const char* name = reinterpret_cast<const char*>(d);
    const uint16_t count = U16(d + pos);
    pos += 2;
    ScriptObject* f = heap_.New(ObjectKind::Function, functionProto_);
    // Holds the new function while it is being filled in, so a malformed record can simply return
    // and let go of it.
    const ScriptValue held = Value(f);
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t end = TextEnd(d, pos, length);
        if (end == 0) {
            return false;
        }
        f->params.emplace_back(reinterpret_cast<const char*>(d + pos), Allocator<char>(context_));
        pos = end;
    }
    if (length - pos < 2) {
        return false;
    }
    const uint16_t size = U16(d + pos);
    if (size > blockSize - bodyStart) {
        return false;  // the body must lie inside its block
    }
    // The body is not copied: the function points into the block, which must therefore outlive it.
    f->body = block + bodyStart;
    f->bodySize = size;
    // Copying the pool costs one step per 16 entries, so 160 constants cost 10 and fewer than 16
    // cost nothing. This stops a loop that defines functions over a large pool from copying
    // without limit.
    if (!Work(frame.pool.size() / 16)) {
        return true;  // the block ends at its next action
    }
    f->pool = frame.pool;
    f->scope = frame.scope;
    if (f->scope != nullptr) {
        // scope is a plain pointer, so the reference is taken by hand. It keeps the locals of an
        // enclosing function alive after that function has returned.
        RetainObject(f->scope);
    }
    // The caller jumps over the body with this; otherwise the body would run at the point of
    // definition.
    skip = size;
    // A function without a name is an expression and leaves its value on the stack. A named one is
    // bound as a variable and pushes nothing.
    if (name[0] == 0) {
        return Push(held) || (stackFull_ = true, false);
    }
    // Inside a function the name becomes a local of that call, even when an outer scope has the
    // same name.
    if (frame.scope != nullptr && frame.scope->kind == ObjectKind::Activation) {
        frame.scope->Set(name, held);
    } else {
        SetVariable(frame, name, held);
    }
    return true;
}

ScriptValue ActionVM::Lookup(ScriptObject* object, const char* name, bool& found) {
    // Own members, then the prototype chain (bounded: chains may loop).
    for (int hops = 0; object != nullptr && hops < 64; ++hops, object = object->proto) {
        if (const ScriptValue* v = object->Find(name)) {
            found = true;
            return *v;
        }
    }
    // found separates a missing member from one that holds undefined, since both return the same
    // value.
    found = false;
    return Undefined();
}

// The returned pointer leads into value or into scratch, so both must outlive its use. Converting
// a value that is not a string may run a script's toString.
const char* ActionVM::Name(const ScriptValue& value, String& scratch) {
    if (value.GetType() == ScriptValue::Type::String) {
        return value.StringValue().c_str();
    }
    scratch = ToText(value);
    return scratch.c_str();
}

ScriptValue ActionVM::GetVariable(Frame& frame, const char* name) {
    // The first letter is tested to spare most lookups the full comparison. These names are
    // settled before the scopes, so a variable called "this" is not reached here.
    if (name[0] == 't' && std::strcmp(name, "this") == 0) {
        return frame.self;
    }
    if (name[0] == '_' && std::strcmp(name, "_global") == 0) {
        return Value(global_);
    }
    if (name[0] == '_' && std::strcmp(name, "_root") == 0) {
        return Value(player_ != nullptr ? ClipObject(player_->Root()) : own_);
    }
    // Goes from the innermost scope outwards, so a local hides a variable of the same name in an
    // enclosing function or on the timeline.
    for (ScriptObject* s = frame.scope; s != nullptr; s = s->scope) {
        if (s->kind == ObjectKind::Activation) {
            if (const ScriptValue* v = s->Find(name)) {
                return *v;
            }
            continue;
        }
        if (const ScriptValue* v = s->Find(name)) {
            return *v;
        }
        if (s->kind == ObjectKind::Clip) {
            // Children by name and the clip's own properties.
            ScriptValue v = GetMember(Value(s), name);
            // An undefined answer does not end the search: the name may still be found further out
            // or among the globals.
            if (v.GetType() != ScriptValue::Type::Undefined) {
                return v;
            }
        }
    }
    // Whether the name exists is of no interest here, as an unknown variable reads as undefined.
    bool found = false;
    return Lookup(global_, name, found);
}

// Assigns to an existing local of this or an enclosing function, else to the timeline. So x = 1 in
// a function that has no local x makes or changes a timeline variable and not a local.
void ActionVM::SetVariable(Frame& frame, const char* name, ScriptValue value) {
    for (ScriptObject* s = frame.scope; s != nullptr; s = s->scope) {
        if (s->kind == ObjectKind::Activation) {
            if (ScriptValue* v = s->Find(name)) {
                *v = std::move(value);
                return;
            }
        }
    }
    SetMember(Value(frame.timeline), name, std::move(value));
}

ScriptObject* ActionVM::NewNative(int builtin) {
    ScriptObject* f = heap_.New(ObjectKind::Native, functionProto_);
    f->builtin = builtin;
    return f;
}

void ActionVM::AddMethod(ScriptObject* object, const char* name, int builtin) {
    object->Set(name, Value(NewNative(builtin)));
}

// The way in for calls from the host. Calls made by script actions go straight to CallFunction or
// CallBuiltin, where an end stays in abort_ for the running block to see.
ScriptValue ActionVM::Call(const ScriptValue& function, const ScriptValue& self, const ScriptValue* args,
                           std::size_t count) {
    if (!IsCallable(function)) {
        return Undefined();
    }
    InitGlobals();
    ScriptObject* f = function.AsObject();
    const ScriptValue keep = function;  // the call may drop every other reference
    ScriptValue r = f->kind == ObjectKind::Function ? CallFunction(f, self, args, count, false)
                                                    : CallBuiltin(f, self, args, count, false);
    if (depth_ == 0 && running_ == 0) {
        // A handler called from outside any block: its end is reported here.
        if (abort_ != Result::Done) {
            last_ = abort_;
            ++blocksEnded_;
            abort_ = Result::Done;
        }
        // Handlers make garbage too: an onEnterFrame closure cycle each frame.
        heap_.MaybeSweep();
    }
    return r;
}

// True says that a callable member was found and called, not that it succeeded; its return value
// is dropped.
bool ActionVM::CallMember(ScriptObject* object, const char* name, const ScriptValue* args, std::size_t count) {
    if (object == nullptr) {
        return false;
    }
    const ScriptValue self = Value(object);
    const ScriptValue f = GetMember(self, name);
    if (!IsCallable(f)) {
        return false;
    }
    Call(f, self, args, count);
    return true;
}

ScriptValue ActionVM::CallFunction(ScriptObject* f, const ScriptValue& self, const ScriptValue* args,
                                   std::size_t count, bool) {
    if (depth_ >= MaxCallDepth) {
        // Set as the end of the whole script and not just of this call: the callers see abort_ and
        // stop too.
        abort_ = Result::CallDepth;
        return Undefined();
    }
    ScriptObject* activation = heap_.New(ObjectKind::Activation);
    const ScriptValue held = Value(activation);
    // Links the call to the scope where the function was defined, not to the one it is called
    // from. That makes closures work.
    activation->scope = f->scope;
    if (f->scope != nullptr) {
        RetainObject(f->scope);
    }
    // Parameters without an argument are still set, to undefined, so that their names are locals
    // and do not resolve further out. For f(a, b) called with one value, b is undefined; surplus
    // arguments are not bound.
    for (std::size_t i = 0; i < f->params.size(); ++i) {
        activation->Set(f->params[i].c_str(), i < count ? args[i] : Undefined());
    }
    Frame frame(context_);
    frame.scope = activation;
    frame.timeline = own_;
    // Timeline actions act on the nearest clip around the function's definition, whatever object
    // it is called on. Without one, own_ stands in.
    for (ScriptObject* s = f->scope; s != nullptr; s = s->scope) {
        if (s->kind == ObjectKind::Clip) {
            frame.timeline = s;
            break;
        }
    }
    frame.self = self;
    // Charged before the pool is copied and before base_ or depth_ changes, so leaving here has
    // nothing to undo.
    if (!Work((f->pool.size() + count) / 16)) {
        return Undefined();
    }
    frame.pool = f->pool;
    // Shares the constant values between calls of the same function, so a text is made into a
    // value once and not per call.
    frame.values = &f->poolValues;
    const std::size_t savedBase = base_;
    base_ = stack_.size();
    ++depth_;
    // The result is not used: a malformed record ends just this function, which then gives
    // undefined, while limits reach the callers through abort_.
    Execute(f->body, f->bodySize, frame);
    --depth_;
    stack_.erase(stack_.begin() + std::ptrdiff_t(base_), stack_.end());
    base_ = savedBase;
    return frame.returned ? frame.result : Undefined();
}

ScriptValue ActionVM::Construct(const ScriptValue& constructor, const ScriptValue* args, std::size_t count) {
    if (!IsCallable(constructor)) {
        return Undefined();
    }
    ScriptObject* c = constructor.AsObject();
    if (c->kind == ObjectKind::Native) {
        // A native constructor makes its own object; the last argument tells it that it is being
        // used with new.
        return CallBuiltin(c, Undefined(), args, count, true);
    }
    ScriptValue proto = GetMember(constructor, "prototype");
    // A prototype that is not an object is ignored in favour of the default one, so the new object
    // still has the basic methods.
    ScriptObject* o = heap_.New(ObjectKind::Object, proto.IsObject() ? proto.AsObject() : objectProto_);
    const ScriptValue made = Value(o);
    ScriptValue r = CallFunction(c, made, args, count, true);
    // A constructor that returns an object replaces the one just made; a number or text it returns
    // is ignored.
    return r.IsObject() ? r : made;
}

// Gives a clip's object or null, from either an object or a path. Other kinds of object are
// refused because callers go on to use the clip behind the result.
ScriptObject* ActionVM::FindTarget(Frame& frame, const ScriptValue& target) {
    if (target.IsObject()) {
        return target.AsObject()->kind == ObjectKind::Clip ? target.AsObject() : nullptr;
    }
    const String path = ToText(target);
    if (path.empty()) {
        return frame.timeline;
    }
    // "a.b", "/a/b", "_root.a": resolved name by name from the timeline.
    ScriptValue at = Value(frame.timeline);
    std::size_t pos = 0;
    if (path[0] == '/') {
        at = Value(player_ != nullptr ? ClipObject(player_->Root()) : own_);
        pos = 1;
    }
    // For "a/b" the first round takes "a" and moves to position 2, the second takes "b" and ends.
    // Empty parts, as in "a//b", are stepped over.
    while (pos < path.size()) {
        std::size_t end = path.find_first_of("./", pos);
        if (end == String::npos) {
            end = path.size();
        }
        const String part = path.substr(pos, end - pos);
        if (!part.empty()) {
            // "_root" restarts from the root wherever it stands in the path; other names are
            // looked up on what has been found so far.
            at = part == "_root" ? Value(player_ != nullptr ? ClipObject(player_->Root()) : own_)
                                 : GetMember(at, part.c_str());
        }
        pos = end + 1;
    }
    return at.IsObject() && at.AsObject()->kind == ObjectKind::Clip ? at.AsObject() : nullptr;
}

// Resolves a path for callers that have no running block. FindTarget needs a frame just for its
// timeline, so a temporary one is enough.
ScriptObject* ActionVM::Target(ScriptObject* timeline, const char* path) {
    Frame frame(context_);
    frame.timeline = timeline != nullptr ? timeline : own_;
    frame.scope = frame.timeline;
    return FindTarget(frame, Text(path));
}

void ActionVM::Timeline(Frame& frame, uint8_t code, const uint8_t* data, std::size_t length) {
    ScriptThread* thread = frame.timeline != nullptr ? frame.timeline->clip : nullptr;
    if (player_ == nullptr || thread == nullptr) {
        if (Action(code) == Action::GotoFrame2) {
            // The operand is taken off even when there is no clip to move, so the stack is the
            // same for the actions that follow.
            Pop();
        }
        return;
    }
    switch (Action(code)) {
        case Action::NextFrame:
            player_->GotoFrame(thread, thread->Frame() + 1, false);
            break;
        case Action::PreviousFrame:
            player_->GotoFrame(thread, thread->Frame() - 1, false);
            break;
        case Action::Play:
            thread->playing = true;
            break;
        case Action::Stop:
            thread->playing = false;
            break;
        case Action::GotoFrame:
            // The record counts frames from 0 and the player from 1: a stored 0 means frame 1.
            player_->GotoFrame(thread, int(U16(data)) + 1, false);
            break;
        case Action::GoToLabel: {
            const char* label = reinterpret_cast<const char*>(data);
            // strlen is bounded here because Execute has checked that the label ends inside the
            // record.
            const int frameNumber = player_->LabelFrame(thread, label, std::strlen(label));
            if (frameNumber > 0) {
                player_->GotoFrame(thread, frameNumber, false);
            }
            break;
        }
        case Action::GotoFrame2: {
            const uint8_t flags = length >= 1 ? data[0] : 0;
            // The bias is read only if its bit is set and the record is long enough to hold it;
            // otherwise it is 0.
            const int bias = (flags & 2) != 0 && length >= 3 ? U16(data + 1) : 0;
            ScriptValue target = Pop();
            if (target.GetType() == ScriptValue::Type::String) {
                const TextRef label = target.StringValue();
                // A text is tried as a frame label first and as a number second, so a label named
                // "12" wins over frame 12.
                const int n = player_->LabelFrame(thread, label.c_str(), label.size());
                if (n > 0) {
                    Goto(thread, Number(n), (flags & 1) != 0);
                } else {
                    const double d = StringToNumber(label.c_str(), label.size());
                    if (!std::isnan(d)) {
                        Goto(thread, Number(d + bias), (flags & 1) != 0);
                    }
                }
            } else {
                // A number moves by the bias: 5 on the stack with a bias of 10 goes to frame 15.
                Goto(thread, Number(ToNumber(target) + bias), (flags & 1) != 0);
            }
            break;
        }
        default:
            break;
    }
}

void ActionVM::Goto(ScriptThread* thread, const ScriptValue& frame, bool play) {
    if (frame.GetType() == ScriptValue::Type::String) {
        const TextRef label = frame.StringValue();
        const int n = player_->LabelFrame(thread, label.c_str(), label.size());
        if (n > 0) {
            player_->GotoFrame(thread, n, play);
        }
        return;
    }
    const double n = ToNumber(frame);
    // The range is tested before the cast, as converting a double that does not fit an int is
    // undefined. Fractions are cut, so 2.9 goes to frame 2; NaN, infinities and values out of
    // range do nothing.
    if (!std::isnan(n) && n >= 1 && n <= 65535) {
        player_->GotoFrame(thread, int(n), play);
    }
}

void ActionVM::FsCommand2(Frame& frame) {
    // The top of the stack is the number of values, counting the command name, which comes next.
    // With 3 the name and two arguments are taken.
    const double n = ToNumber(Pop());
    // Every value goes off the stack; the command and 64 arguments are passed.
    const std::size_t count = std::isnan(n) || n < 1 ? 0 : n > 64 ? 65 : std::size_t(n);
    FsCommandTexts texts(context_, count);
    bool nulls = false;  // an argument after the name is undefined or null
    for (std::size_t i = 0; i < count; ++i) {
        const ScriptValue value = Pop();
        nulls = nulls || (i > 0 && (value.GetType() == ScriptValue::Type::Undefined ||
                                    value.GetType() == ScriptValue::Type::Null));
        if (value.GetType() == ScriptValue::Type::String) {
            // A text is copied straight from the value, without a converted temporary.
            const TextRef t = value.StringValue();
            texts.Add(t.data, t.length);
        } else {
            texts.Add(ToText(value));
        }
    }
    // Drops what was announced beyond the 65 that are passed: for n = 70 five more go. The test
    // against base_ ends the loop when n is larger than the stack, even infinite, and a NaN fails
    // the first comparison.
    for (double left = n - double(count); left >= 1 && stack_.size() > base_; left -= 1) {
        Pop();
    }
    // Commands are asked by name whether they accept undefined or null arguments. The count is
    // tested first because Data()[0] needs at least the name.
    const bool refused = count > 0 && nulls && !PlatformPlayer::PlatformFSCommand2NullsOkay(texts.Data()[0].c_str());
    const int result = player_ != nullptr && count > 0 && !refused
                           ? player_->FsCommand2(texts.Data(), texts.Size(), frame.timeline)
                           : -1;
    // One result is pushed whether or not the command ran, since the script's code expects a
    // value; -1 stands for a command that was not passed on.
    Push(Number(result));
}

ActionVM::Result ActionVM::Execute(const uint8_t* block, std::size_t size, Frame& frame) {
    if (block == nullptr) {
        return Result::Done;
    }
    std::size_t pc = 0;
    while (pc < size) {
        // Actions that hit a limit while converting or joining may simply break without pushing;
        // this test then ends the block before the next action runs.
        if (abort_ != Result::Done) {
            return abort_;
        }
        if (actions_ >= StepBudget) {
            // The platform is asked; it always ends a script that runs too long.
            if (player_ == nullptr || player_->AskToKillScript() != 0) {
                abort_ = Result::Budget;
                return Result::Budget;
            }
            actions_ = 0;
        }
        ++actions_;
        const uint8_t code = block[pc++];
        const uint8_t* data = nullptr;
        std::size_t length = 0;
        if (code >= 0x80) {
            if (size - pc < 2) {
                return Result::BadRecord;
            }
            length = U16(block + pc);
            pc += 2;
            // Written as a subtraction because pc is at most size, so nothing can wrap, whatever
            // length the record claims.
            if (size - pc < length) {
                return Result::BadRecord;
            }
            data = block + pc;
            // pc is past the payload before the action runs. Branch offsets and function bodies
            // are counted from here.
            pc += length;
        }
        // Every row of Actions.def has its case; any other code ends the block.
        switch (Action(code)) {
            case Action::End:
                return Result::Done;
            case Action::Push:
                stackFull_ = false;
                if (!PushItems(data, length, frame)) {
                    return stackFull_ ? (abort_ = Result::StackLimit) : Result::BadRecord;
                }
                break;
            case Action::Pop:
                Pop();
                break;
            case Action::PushDuplicate: {
                // With nothing on the stack this leaves two undefined values, as Pop answers
                // undefined for the missing one.
                ScriptValue top = Pop();
                ScriptValue copy = top;
                if (!Push(std::move(top)) || !Push(std::move(copy))) {
                    return abort_ = Result::StackLimit;
                }
                break;
            }
            case Action::StackSwap: {
                ScriptValue a = Pop();
                ScriptValue b = Pop();
                // The former top goes back first and so ends up below: 1, 2 becomes 2, 1.
                Push(std::move(a));
                Push(std::move(b));
                break;
            }
            case Action::ConstantPool:
                // A function's frame starts with values shared between its calls. Switching to the
                // frame's own list keeps a new pool from overwriting them.
                frame.own.clear();
                frame.values = &frame.own;
                if (!ReadPool(data, length, frame.pool)) {
                    return Result::BadRecord;
                }
                break;
            case Action::StoreRegister:
                if (length < 1 || data[0] >= Registers) {
                    return Result::BadRecord;
                }
                // The value stays on the stack; the register gets a copy of it.
                frame.registers[data[0]] = stack_.size() > base_ ? stack_.back() : Undefined();
                break;
            case Action::GetVariable: {
                if (stack_.size() > base_ && stack_.back().GetType() == ScriptValue::Type::String &&
                    frame.scope != nullptr && frame.scope->kind == ObjectKind::Activation) {
                    // The name on top becomes the value; a function's locals are found first.
                    ScriptValue& top = stack_.back();
                    if (const ScriptValue* local = frame.scope->Find(top.StringValue().c_str())) {
                        top = *local;
                        break;
                    }
                }
                // Off the stack first: converting the name may run a toString that grows it.
                const ScriptValue name = Pop();
                String scratch{Allocator<char>(context_)};
                Push(GetVariable(frame, Name(name, scratch)));
                break;
            }
            case Action::SetVariable: {
                // The value lies above the name, so it comes off first.
                ScriptValue value = Pop();
                const ScriptValue name = Pop();
                // A local of the running function is the common case and is set directly, without
                // walking the scopes.
                if (name.GetType() == ScriptValue::Type::String && frame.scope != nullptr &&
                    frame.scope->kind == ObjectKind::Activation) {
                    if (ScriptValue* local = frame.scope->Find(name.StringValue().c_str())) {
                        *local = std::move(value);
                        break;
                    }
                }
                String scratch{Allocator<char>(context_)};
                SetVariable(frame, Name(name, scratch), std::move(value));
                break;
            }
            case Action::DefineLocal: {
                ScriptValue value = Pop();
                const ScriptValue nameValue = Pop();
                String scratch{Allocator<char>(context_)};
                const char* name = Name(nameValue, scratch);
                if (frame.scope != nullptr && frame.scope->kind == ObjectKind::Activation) {
                    // Sets the name in the innermost call even when an enclosing function has a
                    // local of that name. SetVariable would change the outer one instead.
                    frame.scope->Set(name, std::move(value));
                } else {
                    // Outside functions a local is a variable of the timeline.
                    SetMember(Value(frame.timeline), name, std::move(value));
                }
                break;
            }
            case Action::GetMember: {
                const ScriptValue name = Pop();
                const ScriptValue object = Pop();
                String scratch{Allocator<char>(context_)};
                Push(GetMember(object, Name(name, scratch)));
                break;
            }
            case Action::SetMember: {
                ScriptValue value = Pop();
                const ScriptValue name = Pop();
                const ScriptValue object = Pop();
                String scratch{Allocator<char>(context_)};
                SetMember(object, Name(name, scratch), std::move(value));
                break;
            }
            case Action::GetProperty: {
                const double index = ToNumber(Pop());
                ScriptObject* target = FindTarget(frame, Pop());
                ScriptValue v = Undefined();
                // A NaN index fails both comparisons, so it reads undefined like an index outside
                // 0 to 31, and the cast to int is reached only with a value that fits.
                if (player_ != nullptr && target != nullptr && target->clip != nullptr && index >= 0 && index < 32) {
                    v = player_->GetClipProperty(*this, target->clip, int(index));
                }
                Push(std::move(v));
                break;
            }
            case Action::SetProperty: {
                ScriptValue value = Pop();
                const double index = ToNumber(Pop());
                ScriptObject* target = FindTarget(frame, Pop());
                if (player_ != nullptr && target != nullptr && target->clip != nullptr && index >= 0 && index < 32) {
                    player_->SetClipProperty(*this, target->clip, int(index), value);
                }
                break;
            }
            case Action::Add2: {
                if (TwoNumbers()) {
                    // The right operand is on top. The sum is written over the left one in place,
                    // so 3, 4 becomes 7 with a single pop.
                    const double a = stack_.back().NumberValue();
                    stack_.pop_back();
                    stack_.back().SetNumber(stack_.back().NumberValue() + a);
                    break;
                }
                // Objects meet as their primitives, the left one first.
                const ScriptValue right = Pop();
                const ScriptValue b = ToPrimitive(Pop());
                const ScriptValue a = ToPrimitive(right);
                if (abort_ != Result::Done) {
                    break;
                }
                // One text is enough to make this a join, with the other side converted: 1 + "2"
                // gives "12". Here b is the left operand and a the right.
                if (a.GetType() == ScriptValue::Type::String || b.GetType() == ScriptValue::Type::String) {
                    String text = b.ToString();
                    const String tail = a.ToString();
                    // Length and cost are checked before the texts are joined, so a script that
                    // keeps doubling a text is stopped before the oversized result is built.
                    if (!FitsString(text.size() + tail.size()) || !WorkText(text.size() + tail.size())) {
                        break;
                    }
                    text += tail;
                    Push(ScriptValue::Text(context_, text.data(), text.size()));
                } else {
                    Push(ScriptValue::Number(context_, b.ToNumber() + a.ToNumber()));
                }
                break;
            }
            case Action::Subtract:
            case Action::Multiply:
            case Action::Divide:
            case Action::Modulo: {
                const ScriptValue right = Pop();
                const ScriptValue left = Pop();
                const double b = ToNumber(left);  // the left converts first
                const double a = ToNumber(right);
                double r;
                switch (Action(code)) {
                    case Action::Subtract: r = b - a; break;
                    case Action::Multiply: r = b * a; break;
                    case Action::Divide: r = b / a; break;
                    // fmod takes the sign of the left operand: -7 modulo 3 is -1.
                    default: r = std::fmod(b, a); break;
                }
                Push(ScriptValue::Number(context_, r));
                break;
            }
            case Action::Increment:
            case Action::Decrement: {
                // A loop counter is usually a number already and is changed in place; other types
                // take the slower way through ToNumber.
                if (stack_.size() > base_ && stack_.back().GetType() == ScriptValue::Type::Number) {
                    ScriptValue& top = stack_.back();
                    top.SetNumber(top.NumberValue() + (Action(code) == Action::Increment ? 1 : -1));
                    break;
                }
                const double n = ToNumber(Pop());
                Push(ScriptValue::Number(context_, Action(code) == Action::Increment ? n + 1 : n - 1));
                break;
            }
            case Action::Equals2:
            case Action::StrictEquals:
            case Action::Less2:
            case Action::Greater: {
                if (TwoNumbers()) {
                    const double a = stack_.back().NumberValue();
                    stack_.pop_back();
                    // b is the left operand and a the right: with 2 below 5 on the stack, Less2
                    // tests 2 < 5 and gives true.
                    const double b = stack_.back().NumberValue();
                    // NaN compares false every way.
                    const bool r = Action(code) == Action::Less2     ? b < a
                                   : Action(code) == Action::Greater ? b > a
                                                                     : b == a;
                    stack_.back().SetBoolean(r);
                    break;
                }
                ScriptValue a = Pop();
                ScriptValue b = Pop();
                bool r;
                switch (Action(code)) {
                    case Action::Equals2:
                        // An object meets a number, string or boolean as its primitive.
                        if (a.IsObject() != b.IsObject()) {
                            ScriptValue& object = a.IsObject() ? a : b;
                            const ScriptValue& other = a.IsObject() ? b : a;
                            if (other.GetType() != ScriptValue::Type::Undefined &&
                                other.GetType() != ScriptValue::Type::Null) {
                                object = ToPrimitive(object);
                            }
                        }
                        r = LooseEquals(b, a);
                        break;
                    case Action::StrictEquals: r = StrictEquals(b, a); break;
                    case Action::Less2:
                    case Action::Greater:
                        b = ToPrimitive(b);
                        a = ToPrimitive(a);
                        // Greater is answered by LessThan with the sides exchanged, since b > a is
                        // a < b. The conversions above still run left side first.
                        r = Action(code) == Action::Less2 ? LessThan(b, a) : LessThan(a, b);
                        break;
                    default: r = false; break;
                }
                // Converting an object may have run script code that hit a limit; then no result
                // is pushed and the block ends.
                if (abort_ != Result::Done) {
                    break;
                }
                Push(ScriptValue::Boolean(context_, r));
                break;
            }
            case Action::Not:
                if (stack_.size() > base_) {
                    ScriptValue& top = stack_.back();
                    top.SetBoolean(top.GetType() == ScriptValue::Type::Boolean ? !top.BooleanValue() : !top.ToBoolean());
                    break;
                }
                // A missing operand counts as undefined, which is false, so its negation is true.
                Push(ScriptValue::Boolean(context_, true));
                break;
            case Action::TypeOf:
                Push(ScriptValue::Text(context_, TypeName(Pop())));
                break;
            case Action::ToNumber:
                Push(ScriptValue::Number(context_, ToNumber(Pop())));
                break;
            case Action::ToString:
                Push(ScriptValue::Text(context_, ToText(Pop()).c_str()));
                break;
            case Action::Jump:
            case Action::If: {
                if (length < 2) {
                    return Result::BadRecord;
                }
                // The offset is signed and counts from the end of this record: with pc at 20 and
                // -8 the target is 12.
                const int64_t target = int64_t(pc) + int16_t(U16(data));
                // A target equal to size is allowed and ends the block normally. Everything
                // outside is refused before pc changes, also for a condition that would not be
                // taken.
                if (target < 0 || target > int64_t(size)) {
                    return Result::BadRecord;
                }
                bool taken = true;
                if (Action(code) == Action::If) {
                    if (stack_.size() > base_ && stack_.back().GetType() == ScriptValue::Type::Boolean) {
                        taken = stack_.back().BooleanValue();
                        stack_.pop_back();
                    } else {
                        taken = Pop().ToBoolean();
                    }
                }
                if (taken) {
                    pc = std::size_t(target);
                }
                break;
            }
            case Action::DefineFunction: {
                std::size_t skip = 0;
                stackFull_ = false;
                if (!DefineFunction(data, length, pc, size, block, frame, skip)) {
                    return stackFull_ ? (abort_ = Result::StackLimit) : Result::BadRecord;
                }
                // Moves past the body: a 40-byte body at pc 25 continues at 65.
                pc += skip;
                break;
            }
            case Action::CallFunction:
            case Action::CallMethod:
            case Action::NewObject:
            case Action::NewMethod: {
                // From the top down the stack holds the name, for the method forms the object, the
                // argument count, and then the arguments with the first one uppermost.
                const String name = ToText(Pop());
                ScriptValue object = Undefined();
                const bool method = Action(code) == Action::CallMethod || Action(code) == Action::NewMethod;
                if (method) {
                    object = Pop();
                }
                const double n = ToNumber(Pop());
                // The count is cut to what this block has on the stack, so a wrong or huge number
                // can neither reach the caller's values nor ask for a vast reservation.
                const std::size_t available = stack_.size() - base_;
                const std::size_t count =
                    std::isnan(n) || n < 0 ? 0 : n > double(available) ? available : std::size_t(n);
                Vector<ScriptValue> args{Allocator<ScriptValue>(context_)};
                args.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    args.push_back(Pop());
                }
                ScriptValue function = Undefined();
                ScriptValue self = Undefined();
                if (!method) {
                    function = GetVariable(frame, name.c_str());
                } else if (name.empty() || (name == "undefined")) {
                    // Without a method name the object itself is called or constructed, and self
                    // stays undefined.
                    function = object;
                } else {
                    function = GetMember(object, name.c_str());
                    self = object;
                }
                ScriptValue r = Undefined();
                if (Action(code) == Action::NewObject || Action(code) == Action::NewMethod) {
                    r = Construct(function, args.data(), args.size());
                } else if (IsCallable(function)) {
                    ScriptObject* f = function.AsObject();
                    r = f->kind == ObjectKind::Function ? CallFunction(f, self, args.data(), args.size(), false)
                                                        : CallBuiltin(f, self, args.data(), args.size(), false);
                }
                // Leaves at once without a result, so an end inside the called function stops this
                // block too.
                if (abort_ != Result::Done) {
                    return abort_;
                }
                Push(std::move(r));
                break;
            }
            case Action::Return:
                // The value is moved into the frame because the stack part of the call is cleared
                // afterwards. CallFunction hands it on; a block started by Run has no taker for
                // it.
                frame.result = Pop();
                frame.returned = true;
                return Result::Done;
            case Action::InitObject: {
                const double n = ToNumber(Pop());
                // Halved because a name and a value are needed per member; an odd value left over
                // stays on the stack.
                const std::size_t available = (stack_.size() - base_) / 2;
                const std::size_t count =
                    std::isnan(n) || n < 0 ? 0 : n > double(available) ? available : std::size_t(n);
                ScriptObject* o = NewPlainObject();
                const ScriptValue made = Value(o);
                // The pairs come off the stack last first; members keep source order.
                const std::size_t first = stack_.size() - 2 * count;
                for (std::size_t i = 0; i < count; ++i) {
                    // Names and values are read in place and removed together afterwards. For a,
                    // 1, b, 2 with a count of 2, first points at a, and the members are set as a =
                    // 1, then b = 2.
                    const ScriptValue key = stack_[first + 2 * i];  // a toString may grow the stack
                    const String name = ToText(key);
                    o->Set(name.c_str(), stack_[first + 2 * i + 1]);
                }
                stack_.erase(stack_.begin() + std::ptrdiff_t(first), stack_.end());
                Push(made);
                break;
            }
            case Action::InitArray: {
                const double n = ToNumber(Pop());
                const std::size_t available = stack_.size() - base_;
                const std::size_t count =
                    std::isnan(n) || n < 0 ? 0 : n > double(available) ? available : std::size_t(n);
                ScriptObject* a = NewArray();
                const ScriptValue made = Value(a);
                a->elements.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    // The top of the stack becomes element 0, so the compiler of the movie must
                    // have pushed the elements in reverse.
                    a->elements.push_back(Pop());
                }
                Push(made);
                break;
            }
            case Action::NextFrame:
            case Action::PreviousFrame:
            case Action::Play:
            case Action::Stop:
            case Action::GotoFrame:
            case Action::GoToLabel:
            case Action::GotoFrame2:
                // Timeline reads the frame number and the label without checking them, so short
                // records are refused here.
                if ((Action(code) == Action::GotoFrame && length < 2) ||
                    (Action(code) == Action::GoToLabel && TextEnd(data, 0, length) == 0)) {
                    return Result::BadRecord;
                }
                Timeline(frame, code, data, length);
                break;
            case Action::GetURL:
            case Action::GetURL2: {
                String url{Allocator<char>(context_)}, target{Allocator<char>(context_)};
                if (Action(code) == Action::GetURL) {
                    const std::size_t end = TextEnd(data, 0, length);
                    // Both texts must end inside the record; the second search starts where the
                    // first text ended.
                    if (end == 0 || TextEnd(data, end, length) == 0) {
                        return Result::BadRecord;
                    }
                    url = reinterpret_cast<const char*>(data);
                    target = reinterpret_cast<const char*>(data + end);
                } else {
                    if (length < 1) {
                        return Result::BadRecord;
                    }
                    // The target lies above the URL on the stack.
                    target = ToText(Pop());
                    url = ToText(Pop());
                    if ((data[0] & 0x40) != 0) {
                        // Load target: the movie goes into the clip the target
                        // names; no URL unloads it.
                        ScriptObject* clip = FindTarget(frame, Text(target.c_str()));
                        if (player_ != nullptr && clip != nullptr && clip->clip != nullptr) {
                            if (url.empty()) {
                                player_->UnloadMovie(clip->clip);
                            } else {
                                player_->LoadMovie(clip->clip, url.c_str(), data[0]);
                            }
                        }
                        break;
                    }
                }
                if (player_ != nullptr) {
                    player_->DoNavigateToURL(url.c_str(), target.c_str());
                }
                break;
            }
            case Action::Trace: {
                // Converted even when no sink is set, so the operand is popped and a toString of
                // the script runs either way.
                const String text = ToText(Pop());
                if (trace_ != nullptr) {
                    trace_(traceUser_, text.c_str());
                }
                break;
            }
            case Action::FSCommand2:
                FsCommand2(frame);
                break;
            default:
                return Result::UnknownCode;
        }
    }
    // Reaching the end of the bytes without an End action is a normal finish; function bodies may
    // end this way.
    return Result::Done;
}

}  // namespace swf::script
