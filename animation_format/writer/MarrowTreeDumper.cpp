/*
 * Walks a tree of objects by their type definitions and writes a line of text for the values it
 * reaches. The public functions all end in DumpMarrowTreeInRanges, which runs a tree_dumper over a
 * local string. Members steps through the records of one type and hands references to Target and
 * arrays to Array; these check the type and the memory, then call Members for what they found.
 * Both share Seen, which remembers where a place was first printed, so shared objects become back
 * references and cycles end. A failure records its reason in Error, and false travels back up to
 * Root.
 */
#include "animation_format/writer/MarrowTreeDumper.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"

namespace marrow {
namespace {

// Bounds the recursion, since a long chain of distinct objects is not stopped by Seen. The root's
// members run at depth 1 and each reference adds one, so a chain of 200 objects prints and the
// 201st fails.
constexpr u32 MaximumDepth = 200;

class tree_dumper {
public:
    // Ranges and Out are kept as references, so both must outlive the dumper.
    tree_dumper(const memory_ranges& Ranges, std::string* Out) : Ranges(Ranges), Checker(Ranges), Out(*Out) {}

    // A missing type or object is an error only here; further down, a null reference is an
    // ordinary value and prints as null.
    bool Root(const variant& Root) {
        if (!Root.Type || !Root.Object) {
            return Fail("the file has no root object");
        }
        return Target("", Root.Type, Root.Object, 0, true);
    }

    std::string Error;

private:
    // Returns false so that callers can fail in one statement. The first reason is kept, as it is
    // the one closest to the cause.
    bool Fail(const std::string& Message) {
        if (Error.empty()) {
            Error = Message;
        }
        return false;
    }

    void Line(const std::string& Path, const std::string& Value) {
        Out += Path.empty() ? std::string("(root)") : Path;
        Out += " = ";
        Out += Value;
        Out += '\n';
    }

    // The root has an empty path, so its members print as "a" and theirs as "a.b", without a
    // leading dot.
    static std::string Join(const std::string& Prefix, const std::string& Name) {
        return Prefix.empty() ? Name : Prefix + "." + Name;
    }
    static std::string Index(const std::string& Path, u64 I) { return Path + "[" + std::to_string(I) + "]"; }

    static std::string Float(f32 Value) {
        char text[32];
        // Nine significant digits are enough to tell any two 32-bit floats apart. The longest
        // results, such as -1.17549435e-38, fit easily in the buffer.
        std::snprintf(text, sizeof text, "%.9g", double(Value));
        return text;
    }

    // Text must be zero-terminated; Members has it checked first. Control characters are escaped,
    // so a line feed becomes \x0A and a value can't break the rule of one line each.
    static std::string Quote(const char* Text) {
        std::string out = "\"";
        for (const char* c = Text; *c; ++c) {
            if (*c == '"' || *c == '\\') {
                out += '\\';
                // Without the cast to u8, bytes from 0x80 up would be negative where char is
                // signed and would be escaped too; as it is they are copied unchanged.
                out += *c;
            } else if (u8(*c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(u8(*c)));
                out += escape;
            } else {
                out += *c;
            }
        }
        return out + "\"";
    }

    // One object (or the root) of a checked type at a checked place.
    bool Target(const std::string& Path, const data_type_definition* Type, const void* Object, u32 Depth,
                bool Single) {
        // Tested before the type, so a null reference prints as null even when its type is
        // missing.
        if (!Object) {
            Line(Path, "null");
            return true;
        }
        if (!Type) {
            return Fail(Path + ": a reference without a type");
        }
        type_shape shape{};
        // The type has to pass before anything reads its records, and the check also yields the
        // object size that the range test below needs.
        if (!Checker.Check(Type, &shape)) {
            return Fail(Join(Path, "") + ": a type definition outside the loaded sections or damaged");
        }
        if (!Ranges.Contains(Object, shape.ObjectSize)) {
            return Fail(Path + ": an object outside the loaded sections");
        }
        if (Single) {
            auto seen = Seen.find({Object, Type, false});
            if (seen != Seen.end()) {
                Line(Path, "-> " + (seen->second.empty() ? std::string("(root)") : seen->second));
                return true;
            }
            // Recorded before the members are printed, so a reference from inside the object back
            // to itself finds this entry instead of recursing.
            Seen.emplace(std::make_tuple(Object, Type, false), Path);
        }
        return Members(Path, Type, static_cast<const u8*>(Object), Depth + 1);
    }

    bool Array(const std::string& Path, const data_type_definition* Type, s32 Count, const void* Data, u32 Depth) {
        if (Count < 0) {
            return Fail(Path + ": a negative array count");
        }
        // An empty array prints as [] whatever its data pointer and type are, so this comes before
        // both of those tests.
        if (Count == 0) {
            Line(Path, "[]");
            return true;
        }
        if (!Data) {
            Line(Path, "null");
            return true;
        }
        type_shape shape{};
        if (!Type || !Checker.Check(Type, &shape)) {
            return Fail(Path + ": an array without a valid element type");
        }
        // The product is taken in 64 bits. In 32 bits, 2^30 elements of 4 bytes would wrap to 0
        // and pass as an empty range.
        if (!Ranges.Contains(Data, u64(Count) * shape.ObjectSize)) {
            return Fail(Path + ": an array outside the loaded sections");
        }
        auto seen = Seen.find({Data, Type, true});
        if (seen != Seen.end()) {
            Line(Path, "-> " + seen->second);
            return true;
        }
        Seen.emplace(std::make_tuple(Data, Type, true), Path);
        const u8* element = static_cast<const u8*>(Data);
        // Elements of no size are all the first one (same place, no bytes):
        // a count of 2^31 of them costs no more than one.
        const s32 dumped = shape.ObjectSize == 0 ? 1 : Count;
        for (s32 i = 0; i < dumped; ++i, element += shape.ObjectSize) {
            // Each element is also entered as a single object, so a later reference into the array
            // prints as "-> path[i]". An element already reached through a reference keeps its
            // earlier path, because emplace does not overwrite.
            Seen.emplace(std::make_tuple(static_cast<const void*>(element), Type, false), Index(Path, u64(i)));
            if (!Members(Index(Path, u64(i)), Type, element, Depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool Transform(const std::string& Path, const u8* At) {
        transform value;
        // Copied out because members are packed without padding, so At may not be aligned for a
        // transform. Scalar copies its values for the same reason.
        std::memcpy(&value, At, sizeof value);
        Line(Path + ".Flags", std::to_string(value.Flags));
        for (int i = 0; i < 3; ++i) {
            Line(Index(Path + ".Position", u64(i)), Float(value.Position[i]));
        }
        for (int i = 0; i < 4; ++i) {
            Line(Index(Path + ".Orientation", u64(i)), Float(value.Orientation[i]));
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                Line(Index(Index(Path + ".ScaleShear", u64(r)), u64(c)), Float(value.ScaleShear[r][c]));
            }
        }
        return true;
    }

    std::string Scalar(s32 MemberType, const u8* At) {
        switch (MemberType) {
            case Real32Member: {
                f32 v;
                std::memcpy(&v, At, 4);
                return Float(v);
            }
            case Int32Member: {
                s32 v;
                std::memcpy(&v, At, 4);
                return std::to_string(v);
            }
            case UInt32Member: {
                u32 v;
                std::memcpy(&v, At, 4);
                return std::to_string(v);
            }
            // Normalized integers print as their stored whole number, not scaled to a fraction, so
            // no rounding enters the text.
            case Int16Member:
            case BinormalInt16Member: {
                s16 v;
                std::memcpy(&v, At, 2);
                return std::to_string(v);
            }
            case UInt16Member:
            case NormalUInt16Member: {
                u16 v;
                std::memcpy(&v, At, 2);
                return std::to_string(v);
            }
            case Real16Member: {
                u16 v;
                std::memcpy(&v, At, 2);
                return Float(Real16ToReal32(v));
            }
            case Int8Member:
            case BinormalInt8Member:
                // The signed cast matters: byte 0xFF prints as -1 here and as 255 in the default
                // case.
                return std::to_string(s8(*At));
            default:
                return std::to_string(*At);
        }
    }

    // Expects Type and the memory at Object to have been checked by the caller, as Target and
    // Array do. Inline members recurse on part of the same object, so they are covered by that
    // check and get no entry in Seen.
    bool Members(const std::string& Prefix, const data_type_definition* Type, const u8* Object, u32 Depth) {
        if (Depth > MaximumDepth) {
            return Fail(Prefix + ": the tree nests too deeply");
        }
        const u8* at = Object;
        constexpr u32 P = sizeof(void*);
        for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
            // An unreadable name does not fail the dump; the member is still printed, under a
            // placeholder.
            std::string name = member->Name && Checker.CheckString(member->Name) ? member->Name : "(unnamed)";
            std::string path = Join(Prefix, name);
            // An ArrayWidth of 0 means a single value, and members holding pointers count as one
            // whatever their width says.
            s32 width = IsPointerMemberType(member->Type) || member->ArrayWidth == 0 ? 1 : member->ArrayWidth;
            // The size of one value; the platform is given as its pointer width in bits, 64 for
            // 8-byte pointers. A Real32 member of width 3 has a unit of 4, so the step at the end
            // of the loop is 12 bytes.
            u64 unit = member->Type == InlineMember ? u64(GetTotalObjectSize(member->ReferenceType))
                                                    : u64(GetMemberUnitSizePlatform(member->Type, 8 * P));
            switch (member->Type) {
                case InlineMember:
                    for (s32 i = 0; i < width; ++i) {
                        if (!Members(width == 1 ? path : Index(path, u64(i)), member->ReferenceType, at + i * unit,
                                     Depth + 1)) {
                            return false;
                        }
                    }
                    break;
                case ReferenceMember:
                    if (!Target(path, member->ReferenceType, ReadPointerSlot(at), Depth, true)) {
                        return false;
                    }
                    break;
                case ReferenceToArrayMember: {
                    s32 count;
                    std::memcpy(&count, at, 4);
                    // The pointer sits straight after the 4-byte count, the layout that
                    // tree_builder::SetArray writes.
                    if (!Array(path, member->ReferenceType, count, ReadPointerSlot(at + 4), Depth)) {
                        return false;
                    }
                    break;
                }
                case ArrayOfReferencesMember: {
                    s32 count;
                    std::memcpy(&count, at, 4);
                    const u8* slots = static_cast<const u8*>(ReadPointerSlot(at + 4));
                    if (count < 0) {
                        return Fail(path + ": a negative array count");
                    }
                    if (count == 0 || !slots) {
                        Line(path, count == 0 ? "[]" : "null");
                        break;
                    }
                    // The slots themselves must be readable before any is followed: 3 references
                    // of 8 bytes need 24 bytes here. Target then checks each object separately.
                    if (!Ranges.Contains(slots, u64(count) * P)) {
                        return Fail(path + ": an array outside the loaded sections");
                    }
                    for (s32 i = 0; i < count; ++i) {
                        if (!Target(Index(path, u64(i)), member->ReferenceType, ReadPointerSlot(slots + i * P), Depth,
                                    true)) {
                            return false;
                        }
                    }
                    break;
                }
                case VariantReferenceMember: {
                    // The type comes from the data rather than from the member record, so it is
                    // unchecked until Target has passed it.
                    auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                    void* object = ReadPointerSlot(at + P);
                    if (!type) {
                        Line(path, "null");
                    } else if (!Target(path, type, object, Depth, true)) {
                        return false;
                    }
                    break;
                }
                case ReferenceToVariantArrayMember: {
                    auto* type = static_cast<const data_type_definition*>(ReadPointerSlot(at));
                    s32 count;
                    std::memcpy(&count, at + P, 4);
                    if (!type) {
                        Line(path, "null");
                    } else if (!Array(path, type, count, ReadPointerSlot(at + P + 4), Depth)) {
                        return false;
                    }
                    break;
                }
                case StringMember: {
                    auto* text = static_cast<const char*>(ReadPointerSlot(at));
                    if (!text) {
                        Line(path, "null");
                    } else if (!Checker.CheckString(text)) {
                        return Fail(path + ": a string outside the loaded sections");
                    } else {
                        Line(path, Quote(text));
                    }
                    break;
                }
                case EmptyReferenceMember:
                    // Only whether the pointer is set is shown; an address would make equal trees
                    // print different text.
                    Line(path, ReadPointerSlot(at) ? "(not followed)" : "null");
                    break;
                case TransformMember:
                    for (s32 i = 0; i < width; ++i) {
                        Transform(width == 1 ? path : Index(path, u64(i)), at + i * unit);
                    }
                    break;
                // Prints nothing, but still goes through the step below so that the members after
                // it are read from the right place.
                case RemovedMember:
                    break;
                default:
                    for (s32 i = 0; i < width; ++i) {
                        Line(width == 1 ? path : Index(path, u64(i)), Scalar(member->Type, at + i * unit));
                    }
                    break;
            }
            // Every case that succeeds must leave the switch by break to get here, or later
            // members would be read from the wrong offset.
            at += u64(width) * unit;
        }
        return true;
    }

    const memory_ranges& Ranges;
    type_checker Checker;
    std::string& Out;
    // Maps address, type and an array flag to the path printed first. The flag separates an array
    // from its element 0, and the type separates an object from its first inline member, since
    // each pair shares an address.
    std::map<std::tuple<const void*, const void*, bool>, std::string> Seen;
};

}  // namespace

// The text is built locally and moved to Out only on success, so a failed dump leaves Out
// untouched. Error may be null, Out may not.
bool DumpMarrowTreeInRanges(const variant& Root, const memory_ranges& Ranges, std::string* Out, std::string* Error) {
    std::string text;
    tree_dumper dumper(Ranges, &text);
    bool dumped = false;
    try {
        dumped = dumper.Root(Root);
    } catch (const std::bad_alloc&) {
        // The type checker's tables come from the runtime's allocator.
        dumper.Error = "no memory to check the tree's type definitions";
    }
    if (!dumped) {
        if (Error) {
            *Error = dumper.Error;
        }
        return false;
    }
    *Out = std::move(text);
    return true;
}

bool DumpMarrowTree(const variant& Root, std::string* Out, std::string* Error) {
    // There are no loaded sections to hold these pointers against, so the caller vouches that the
    // tree is valid.
    return DumpMarrowTreeInRanges(Root, memory_ranges::Unbounded(), Out, Error);
}

bool DumpMarrowFile(const file& File, std::string* Out, std::string* Error) {
    // Starts out null, so if no tree is filled in, Root reports a missing root object.
    variant root{};
    GetDataTreeFromFile(&File, &root);
    return DumpMarrowTreeInRanges(root, memory_ranges::ForFile(File), Out, Error);
}

}  // namespace marrow
