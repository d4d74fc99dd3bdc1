#include "platform/swf/script/ActionVM.h"

#include <cmath>
#include <cstring>

#include "platform/swf/script/ActionCodes.h"

namespace swf::script {

namespace {

bool Known(uint8_t code) {
    switch (code) {
#define SWF_ACTION(code, name, operands, pops, pushes) case code:
#include "platform/swf/script/Actions.def"
#undef SWF_ACTION
        return true;
        default:
            return false;
    }
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The NUL-terminated text at data[pos] inside length bytes; the position after it, or 0.
std::size_t TextEnd(const uint8_t* data, std::size_t pos, std::size_t length) {
    if (pos >= length) {
        return 0;
    }
    const void* nul = std::memchr(data + pos, 0, length - pos);
    return nul == nullptr ? 0 : std::size_t(static_cast<const uint8_t*>(nul) - data) + 1;
}

const char* TypeName(const ScriptValue& v) {
    switch (v.GetType()) {
        case ScriptValue::Type::Undefined: return "undefined";
        case ScriptValue::Type::Boolean: return "boolean";
        case ScriptValue::Type::Number: return "number";
        case ScriptValue::Type::String: return "string";
        default: return "object";
    }
}

}  // namespace

ActionVM::ActionVM(void* context)
    : context_(context),
      stack_(Allocator<ScriptValue>(context)),
      pool_(Allocator<const char*>(context)),
      variables_(Allocator<Variable_>(context)),
      registers_{ScriptValue(context), ScriptValue(context), ScriptValue(context), ScriptValue(context)} {}

void ActionVM::SetTraceSink(TraceSink sink, void* user) {
    trace_ = sink;
    traceUser_ = user;
}

const ScriptValue* ActionVM::Variable(const char* name) const {
    for (const Variable_& v : variables_) {
        if (v.name == name) {
            return &v.value;
        }
    }
    return nullptr;
}

ScriptValue& ActionVM::Find(const String& name) {
    for (Variable_& v : variables_) {
        if (v.name == name) {
            return v.value;
        }
    }
    variables_.push_back(Variable_{name, ScriptValue(context_)});
    return variables_.back().value;
}

bool ActionVM::Push(ScriptValue value) {
    if (stack_.size() >= MaxStack) {
        return false;
    }
    stack_.push_back(std::move(value));
    return true;
}

ScriptValue ActionVM::Pop() {
    if (stack_.empty()) {
        return ScriptValue(context_);
    }
    ScriptValue v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

bool ActionVM::ReadPool(const uint8_t* data, std::size_t length) {
    pool_.clear();
    if (length < 2) {
        return false;
    }
    const uint16_t count = U16(data);
    std::size_t pos = 2;
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t end = TextEnd(data, pos, length);
        if (end == 0) {
            pool_.clear();
            return false;
        }
        pool_.push_back(reinterpret_cast<const char*>(data + pos));
        pos = end;
    }
    return true;
}

ActionVM::Result ActionVM::Run(const uint8_t* block, std::size_t size) {
    Result result;
    try {
        result = Execute(block, size);
    } catch (...) {
        // A failed allocation: the caller reports it, the block leaves nothing behind.
        stack_.clear();
        pool_.clear();
        throw;
    }
    // Values left on the stack and the pool belong to this block only.
    stack_.clear();
    pool_.clear();
    if (result != Result::Done) {
        ++blocksEnded_;
    }
    return result;
}

// Push items: false when an item is cut short, names a register or constant
// that does not exist, or the stack is full (stackFull set).
bool ActionVM::PushItems(const uint8_t* d, std::size_t length) {
    std::size_t pos = 0;
    while (pos < length) {
        const uint8_t type = d[pos++];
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
            case 2: v = ScriptValue::Null(context_); break;
            case 3: break;
            case 4:
                if (left < 1 || d[pos] >= Registers) {
                    return false;
                }
                v = registers_[d[pos++]];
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
                v = ScriptValue::Number(context_, double(int32_t(U32(d + pos))));
                pos += 4;
                break;
            case 8:
            case 9: {
                const std::size_t width = type == 8 ? 1 : 2;
                if (left < width) {
                    return false;
                }
                const std::size_t index = type == 8 ? d[pos] : U16(d + pos);
                if (index >= pool_.size()) {
                    return false;
                }
                v = ScriptValue::Text(context_, pool_[index]);
                pos += width;
                break;
            }
            default:
                return false;
        }
        if (!Push(std::move(v))) {
            stackFull_ = true;
            return false;
        }
    }
    return true;
}

ActionVM::Result ActionVM::Execute(const uint8_t* block, std::size_t size) {
    if (block == nullptr) {
        return Result::Done;
    }
    std::size_t pc = 0;
    while (pc < size) {
        if (actions_ >= StepBudget) {
            return Result::Budget;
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
            if (size - pc < length) {
                return Result::BadRecord;
            }
            data = block + pc;
            pc += length;
        }
        if (!Known(code)) {
            return Result::UnknownCode;
        }
        switch (Action(code)) {
            case Action::End:
                return Result::Done;
            case Action::Push:
                stackFull_ = false;
                if (!PushItems(data, length)) {
                    return stackFull_ ? Result::StackLimit : Result::BadRecord;
                }
                break;
            case Action::Pop:
                Pop();
                break;
            case Action::PushDuplicate: {
                ScriptValue top = Pop();
                ScriptValue copy = top;
                if (!Push(std::move(top)) || !Push(std::move(copy))) {
                    return Result::StackLimit;
                }
                break;
            }
            case Action::StackSwap: {
                ScriptValue a = Pop();
                ScriptValue b = Pop();
                Push(std::move(a));
                Push(std::move(b));
                break;
            }
            case Action::ConstantPool:
                if (!ReadPool(data, length)) {
                    return Result::BadRecord;
                }
                break;
            case Action::StoreRegister:
                if (length < 1 || data[0] >= Registers) {
                    return Result::BadRecord;
                }
                registers_[data[0]] = stack_.empty() ? ScriptValue(context_) : stack_.back();
                break;
            case Action::GetVariable: {
                const String name = Pop().ToString();
                const ScriptValue* v = Variable(name.c_str());
                Push(v != nullptr ? *v : ScriptValue(context_));
                break;
            }
            case Action::SetVariable:
            case Action::DefineLocal: {
                // Outside functions a local is a variable of the timeline.
                ScriptValue value = Pop();
                const String name = Pop().ToString();
                Find(name) = std::move(value);
                break;
            }
            case Action::Add2: {
                const ScriptValue a = Pop();
                const ScriptValue b = Pop();
                if (a.GetType() == ScriptValue::Type::String || b.GetType() == ScriptValue::Type::String) {
                    String text = b.ToString();
                    text += a.ToString();
                    Push(ScriptValue::Text(context_, text.c_str()));
                } else {
                    Push(ScriptValue::Number(context_, b.ToNumber() + a.ToNumber()));
                }
                break;
            }
            case Action::Subtract:
            case Action::Multiply:
            case Action::Divide:
            case Action::Modulo: {
                const double a = Pop().ToNumber();
                const double b = Pop().ToNumber();
                double r;
                switch (Action(code)) {
                    case Action::Subtract: r = b - a; break;
                    case Action::Multiply: r = b * a; break;
                    case Action::Divide: r = b / a; break;
                    default: r = std::fmod(b, a); break;
                }
                Push(ScriptValue::Number(context_, r));
                break;
            }
            case Action::Increment:
            case Action::Decrement: {
                const double n = Pop().ToNumber();
                Push(ScriptValue::Number(context_, Action(code) == Action::Increment ? n + 1 : n - 1));
                break;
            }
            case Action::Equals2:
            case Action::StrictEquals:
            case Action::Less2:
            case Action::Greater: {
                const ScriptValue a = Pop();
                const ScriptValue b = Pop();
                bool r;
                switch (Action(code)) {
                    case Action::Equals2: r = LooseEquals(b, a); break;
                    case Action::StrictEquals: r = StrictEquals(b, a); break;
                    case Action::Less2: r = LessThan(b, a); break;
                    default: r = LessThan(a, b); break;
                }
                Push(ScriptValue::Boolean(context_, r));
                break;
            }
            case Action::Not:
                Push(ScriptValue::Boolean(context_, !Pop().ToBoolean()));
                break;
            case Action::TypeOf:
                Push(ScriptValue::Text(context_, TypeName(Pop())));
                break;
            case Action::ToNumber:
                Push(ScriptValue::Number(context_, Pop().ToNumber()));
                break;
            case Action::ToString:
                Push(ScriptValue::Text(context_, Pop().ToString().c_str()));
                break;
            case Action::Jump:
            case Action::If: {
                if (length < 2) {
                    return Result::BadRecord;
                }
                const int64_t target = int64_t(pc) + int16_t(U16(data));
                if (target < 0 || target > int64_t(size)) {
                    return Result::BadRecord;
                }
                if (Action(code) == Action::Jump || Pop().ToBoolean()) {
                    pc = std::size_t(target);
                }
                break;
            }
            case Action::Trace: {
                const String text = Pop().ToString();
                if (trace_ != nullptr) {
                    trace_(traceUser_, text.c_str());
                }
                break;
            }
            default:
                return Result::NotHandled;
        }
    }
    return Result::Done;
}

}  // namespace swf::script
