/*
 * Turns stored curves into raw float form, rewrites their values in place and copies them into
 * single blocks. The entry points refuse a curve that fails Valid and report this with 0 or a null
 * pointer. Conversion sizes its block with LayoutOf and then fills it, so the size query and the
 * fill agree. ScaleOffsetSwizzle extracts the floats, changes them and hands them to
 * SetAllKnotValues, which writes float formats directly and requantises the others through a
 * temporary curve_builder and CopyInto. AggrCurveData and CopyInto know no format by name: they
 * walk the member definition with a running byte offset.
 */
#include "animation_format/writer/MarrowCurveEditing.h"

#include <cstring>
#include <limits>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "animation_format/writer/MarrowCurveBuilder.h"
#include "animation_format/writer/MarrowTreeBuilder.h"
#include "platform/marrow/MarrowAllocator.h"

namespace marrow {

namespace {

// The converted block: the curve, its data record, the knots, the controls.
struct converted_layout {
    // All zero means that there is no converted form; callers test Size for this.
    s32 KnotCount = 0;
    s32 Dimension = 0;
    s32 Size = 0;
};

converted_layout LayoutOf(const curve2* Source) {
    converted_layout layout;
    if (Source == nullptr || Source->CurveData.Object == nullptr) {
        return layout;
    }
    layout.Dimension = CurveGetDimensionUnchecked(*Source);
    // An identity is laid out with one knot, which gives the identity vector a place in the
    // controls.
    layout.KnotCount = CurveIsIdentity(*Source) ? 1 : CurveGetKnotCount(*Source);
    if (layout.Dimension < 0 || layout.KnotCount < 0) {
        layout.Dimension = layout.KnotCount = 0;
    }
    // In 64 bits: a stored count and dimension may multiply past an s32,
    // and such a curve has no converted form.
    const u64 size = u64(sizeof(curve2) + sizeof(curve_data_da_k32f_c32f)) +
                     u64(sizeof(f32)) * u64(layout.KnotCount) * (1 + u64(layout.Dimension));
    // The largest s32 count and dimension still fit the u64 sum, so this test sees the true size.
    // As an example, 10 knots of dimension 3 need 4 * 10 * (1 + 3) = 160 bytes of floats after the
    // two records.
    if (size > u64(std::numeric_limits<s32>::max())) {
        return converted_layout{};
    }
    layout.Size = s32(size);
    return layout;
}

// The null tests must come first, because FormatOf and DegreeOf read through Object without a
// check of their own.
bool Valid(const curve2* Curve) {
    return Curve != nullptr && Curve->CurveData.Object != nullptr && CurveFormatIsInitializedCorrectly(*Curve, true);
}

// A curve that has a converted form.
bool Convertible(const curve2* Curve) { return Valid(Curve) && LayoutOf(Curve).Size > 0; }

// Reads the header at the start of the data record, so the curve must have passed Valid.
u8 FormatOf(const curve2& Curve) { return static_cast<const curve_data_header*>(Curve.CurveData.Object)->Format; }
u8 DegreeOf(const curve2& Curve) { return static_cast<const curve_data_header*>(Curve.CurveData.Object)->Degree; }

// Copies Fresh's values into Curve's storage, both of one definition: plain
// members byte for byte, arrays element for element (their counts must
// agree, checked before anything is written).
bool CopyInto(const data_type_definition* Type, const void* Fresh, void* Curve) {
    const u8* from = static_cast<const u8*>(Fresh);
    u8* to = static_cast<u8*>(Curve);
    // Pass 0 only checks and pass 1 only writes. A count mismatch in the last member is therefore
    // found before the first member has been changed, and a refused curve keeps its old values
    // whole.
    for (int pass = 0; pass < 2; ++pass) {
        s32 offset = 0;
        for (const data_type_definition* member = Type; member->Type != EndMember; ++member) {
            const s32 size = GetMemberTypeSize(*member);
            if (member->Type == ReferenceToArrayMember) {
                s32 countFrom, countTo;
                std::memcpy(&countFrom, from + offset, sizeof countFrom);
                std::memcpy(&countTo, to + offset, sizeof countTo);
                if (countFrom != countTo) {
                    return false;
                }
                void* arrayFrom;
                void* arrayTo;
                // The pointer follows the 4-byte count directly, at an offset that need not suit a
                // 64-bit pointer, so it is read with memcpy and not through a cast.
                std::memcpy(&arrayFrom, from + offset + 4, sizeof arrayFrom);
                std::memcpy(&arrayTo, to + offset + 4, sizeof arrayTo);
                const s32 bytes = countFrom * GetTotalObjectSize(member->ReferenceType);
                // The destination keeps its own array pointer and count; only the elements change.
                // Empty or null arrays are passed over and still count as success.
                if (pass == 1 && bytes > 0 && arrayFrom && arrayTo) {
                    std::memmove(arrayTo, arrayFrom, std::size_t(bytes));
                }
            } else if (member->Type == InlineMember || (member->Type >= Real32Member && member->Type <= Real16Member)) {
                // The range test above leans on the order of member_type: the plain number types
                // lie between Real32Member and Real16Member.
                if (pass == 1) {
                    std::memcpy(to + offset, from + offset, std::size_t(size));
                }
            } else if (pass == 0) {
                return false;  // no curve format holds other pointers
            }
            offset += size;
        }
    }
    return true;
}

}  // namespace

// Filled by position, so the entries must stay in the order of curve_tools' members.
const curve_tools curve_editing::Tools = {
    &curve_editing::GetResultingDaK32fC32fCurveSize, &curve_editing::ConvertToDaK32fC32fInPlace,
    &curve_editing::ConvertToDaK32fC32f,             &curve_editing::SetAllKnotValues,
    &curve_editing::ScaleOffsetSwizzle,              &curve_editing::AggrCurveData,
    &curve_editing::CopyCurve};

s32 curve_editing::GetResultingDaK32fC32fCurveSize(const curve2* Source) {
    return Convertible(Source) ? LayoutOf(Source).Size : 0;
}

curve2* curve_editing::ConvertToDaK32fC32fInPlace(const curve2* Source, const f32* IdentityVector,
                                                  s32 IdentityDimension, void* Memory) {
    // Memory must hold at least GetResultingDaK32fC32fCurveSize bytes and be aligned for a curve2.
    // The function cannot check either, and it returns Memory itself as the curve.
    if (!Convertible(Source) || Memory == nullptr) {
        return nullptr;
    }
    const converted_layout layout = LayoutOf(Source);
    u8* block = static_cast<u8*>(Memory);
    auto* curve = reinterpret_cast<curve2*>(block);
    // These offsets must add up to the size LayoutOf computes: curve, record, KnotCount knots,
    // then KnotCount * Dimension controls. A change in one place needs the same change in the
    // other.
    auto* data = reinterpret_cast<curve_data_da_k32f_c32f*>(block + sizeof(curve2));
    f32* knots = reinterpret_cast<f32*>(block + sizeof(curve2) + sizeof(curve_data_da_k32f_c32f));
    f32* controls = knots + layout.KnotCount;
    if (CurveIsIdentity(*Source)) {
        // The single knot stands at time 0. Components beyond IdentityDimension become 0: a curve
        // of dimension 4 with a vector of 3 floats gets 0 as its last control.
        knots[0] = 0.0f;
        for (s32 i = 0; i < layout.Dimension; ++i) {
            controls[i] = IdentityVector && i < IdentityDimension ? IdentityVector[i] : 0.0f;
        }
    } else if (layout.KnotCount > 0) {
        CurveExtractKnotValues(*Source, 0, layout.KnotCount, knots, controls, IdentityVector);
    }
    // The source's degree is carried over, so the converted curve keeps its knots, controls and
    // degree and changes only its storage.
    const s32 degree = DegreeOf(*Source);
    CurveMakeStaticDaK32fC32f(curve, data, layout.KnotCount, degree, layout.Dimension, knots, controls);
    return curve;
}

curve2* curve_editing::ConvertToDaK32fC32f(const curve2* Source, const f32* IdentityVector, s32 IdentityDimension) {
    if (!Convertible(Source)) {
        return nullptr;
    }
    // One allocation holds everything, so the caller releases the returned curve as a single
    // block.
    void* memory = MarrowAllocateAligned(alignof(curve2), std::size_t(LayoutOf(Source).Size));
    return memory ? ConvertToDaK32fC32fInPlace(Source, IdentityVector, IdentityDimension, memory) : nullptr;
}

s32 curve_editing::SetAllKnotValues(curve2* Curve, s32 KnotCount, s32 Dimension, const f32* KnotValues,
                                    const f32* ControlValues) {
    // The counts must equal the curve's own, because values are written into existing storage that
    // cannot grow. Returns 1 when the values were stored and 0 when they were refused.
    if (!Valid(Curve) || ControlValues == nullptr || KnotCount != CurveGetKnotCount(*Curve) ||
        Dimension != CurveGetDimensionUnchecked(*Curve) || KnotCount <= 0 || Dimension <= 0) {
        return 0;
    }
    const s32 format = FormatOf(*Curve);
    const std::size_t controlCount = std::size_t(KnotCount) * std::size_t(Dimension);
    u8* object = static_cast<u8*>(Curve->CurveData.Object);
    switch (format) {
        case CurveFormatDaKeyframes32f:
            // Keyframes and the constant formats store no knot times, so KnotValues is ignored in
            // these cases and may be null.
            std::memcpy(static_cast<curve_data_da_keyframes32f*>(Curve->CurveData.Object)->Controls, ControlValues,
                        controlCount * sizeof(f32));
            return 1;
        case CurveFormatDaConstant32f:
            std::memcpy(static_cast<curve_data_da_constant32f*>(Curve->CurveData.Object)->Controls, ControlValues,
                        controlCount * sizeof(f32));
            return 1;
        case CurveFormatD3Constant32f:
        case CurveFormatD4Constant32f:
            // The controls stand inline after the header and the padding.
            std::memcpy(object + 4, ControlValues, controlCount * sizeof(f32));
            return 1;
        case CurveFormatDaK32fC32f: {
            if (KnotValues == nullptr) {
                return 0;
            }
            auto* data = static_cast<curve_data_da_k32f_c32f*>(Curve->CurveData.Object);
            std::memcpy(data->Knots, KnotValues, std::size_t(KnotCount) * sizeof(f32));
            std::memcpy(data->Controls, ControlValues, controlCount * sizeof(f32));
            return 1;
        }
        default:
            break;
    }
    // An identity has no values to set, and the remaining formats need knot times to be rebuilt.
    if (format == CurveFormatDaIdentity || KnotValues == nullptr) {
        return 0;
    }
    // Quantised formats: build the values afresh in the same format (new
    // scales and offsets), then copy them over the curve's own storage.
    tree_builder builder;
    curve_builder curves(builder);
    curve_keys keys;
    keys.Degree = DegreeOf(*Curve);
    keys.Dimension = Dimension;
    keys.Knots.assign(KnotValues, KnotValues + KnotCount);
    keys.Controls.assign(ControlValues, ControlValues + controlCount);
    curve2 fresh{};
    // Build refuses keys that the format cannot hold. Both curves must also name the same
    // definition, since CopyInto walks one definition over both records.
    if (!curves.Build(format, keys, &fresh) || fresh.CurveData.Type != Curve->CurveData.Type) {
        return 0;
    }
    return CopyInto(Curve->CurveData.Type, fresh.CurveData.Object, Curve->CurveData.Object) ? 1 : 0;
}

s32 curve_editing::ScaleOffsetSwizzle(curve2* Curve, s32 Dimension, const s32* Swizzles, const f32* Scales,
                                      const f32* Offsets) {
    // An identity is refused because it stores nothing that could be scaled or offset.
    if (!Valid(Curve) || Swizzles == nullptr || Scales == nullptr || Offsets == nullptr ||
        Dimension != CurveGetDimensionUnchecked(*Curve) || Dimension <= 0 || CurveIsIdentity(*Curve)) {
        return 0;
    }
    // Swizzles index the input controls below, so each must lie in 0 to Dimension - 1. Repeats are
    // allowed and copy one component to several places.
    for (s32 i = 0; i < Dimension; ++i) {
        if (Swizzles[i] < 0 || Swizzles[i] >= Dimension) {
            return 0;
        }
    }
    const s32 knotCount = CurveGetKnotCount(*Curve);
    if (knotCount <= 0) {
        return 0;
    }
    std::vector<f32> knots(static_cast<std::size_t>(knotCount));
    std::vector<f32> controls(static_cast<std::size_t>(knotCount) * static_cast<std::size_t>(Dimension));
    CurveExtractKnotValues(*Curve, 0, knotCount, knots.data(), controls.data(), nullptr);
    // Results go to a second array, because a swizzle may read a component that an earlier step
    // would already have overwritten.
    std::vector<f32> changed(controls.size());
    for (s32 k = 0; k < knotCount; ++k) {
        const f32* in = &controls[std::size_t(k) * std::size_t(Dimension)];
        f32* out = &changed[std::size_t(k) * std::size_t(Dimension)];
        for (s32 i = 0; i < Dimension; ++i) {
            // With input (1, 2, 3), swizzles (2, 0, 1), scales (1, 1, 2) and offsets (0, 0, 1),
            // the output is (3, 1, 2 * 2 + 1 = 5).
            out[i] = in[Swizzles[i]] * Scales[i] + Offsets[i];
        }
    }
    // The same knot times go back in. Quantised formats get new scales and offsets for the changed
    // controls, and the call can still fail if the format cannot hold them.
    return SetAllKnotValues(Curve, knotCount, Dimension, knots.data(), changed.data());
}

// With Memory null this only measures; with Memory set it also writes. Both uses run the same
// arithmetic, so the measured size fits the later copy. Returns 0 for a curve that is not valid or
// a block too big for an s32.
s32 curve_editing::AggrCurveData(const curve2* Source, void* Memory) {
    if (!Valid(Source)) {
        return 0;
    }
    const data_type_definition* type = CurveTypeTable[FormatOf(*Source)].Definition;
    const u8* from = static_cast<const u8*>(Source->CurveData.Object);
    u8* to = static_cast<u8*>(Memory);
    const s64 recordSize = GetTotalObjectSize(type);
    if (to) {
        // The whole record is copied first, with the source's array pointers still in it; the loop
        // then replaces each array's count and pointer.
        std::memcpy(to, from, std::size_t(recordSize));
    }
    s64 used = recordSize;
    s64 offset = 0;
    for (const data_type_definition* member = type; member->Type != EndMember; ++member) {
        if (member->Type == ReferenceToArrayMember) {
            s32 count;
            const u8* array;
            std::memcpy(&count, from + offset, sizeof count);
            std::memcpy(&array, from + offset + 4, sizeof array);
            const s64 bytes = count > 0 && array ? s64(count) * GetTotalObjectSize(member->ReferenceType) : 0;
            // Rounds up to a multiple of 4: 22 becomes (22 + 3) & ~3 = 24. An empty array leaves
            // used as it was, so it adds no padding.
            const s64 at = (used + 3) & ~s64(3);
            if (bytes > 0) {
                used = at + bytes;
            }
            // Tested before the array is written, so an oversized block never has its excess
            // copied.
            if (used > 0x7FFFFFFF) {
                return 0;
            }
            if (to) {
                const s32 keptCount = bytes > 0 ? count : 0;
                u8* copy = bytes > 0 ? to + at : nullptr;
                if (copy) {
                    std::memcpy(copy, array, std::size_t(bytes));
                }
                std::memcpy(to + offset, &keptCount, sizeof keptCount);
                // The pointer is an absolute address inside Memory, so the block cannot be moved
                // byte for byte afterwards.
                std::memcpy(to + offset + 4, &copy, sizeof copy);
            }
        }
        offset += GetMemberTypeSize(*member);
    }
    return s32(used);
}

curve2* curve_editing::CopyCurve(const curve2* Source) {
    // The first call measures and the second, below, writes; Source must not change between them.
    const s32 dataSize = AggrCurveData(Source, nullptr);
    if (dataSize <= 0) {
        return nullptr;
    }
    void* memory = MarrowAllocateAligned(alignof(curve2), sizeof(curve2) + std::size_t(dataSize));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* copy = static_cast<curve2*>(memory);
    // The record follows the curve2 directly, so one release frees the copy and its arrays
    // together.
    void* data = static_cast<u8*>(memory) + sizeof(curve2);
    AggrCurveData(Source, data);
    copy->CurveData.Type = CurveTypeTable[FormatOf(*Source)].Definition;
    copy->CurveData.Object = data;
    return copy;
}

namespace {

// Registered before main, so every exported curve tool finds the writer.
[[maybe_unused]] const bool registered = (SetCurveTools(&curve_editing::Tools), true);

}  // namespace

}  // namespace marrow
