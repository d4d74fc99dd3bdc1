/*
 * Reads animation curves kept in many storage layouts through one table of function pointers,
 * indexed by the format byte at the start of the curve data. A public call looks up the row for
 * that byte, and the row's functions count knots, search by time or turn stored values back into
 * floats. Curves with no data or an unknown byte get a fallback row, so callers need no check of
 * their own. The format byte must be in place first, either from matching the curve's type
 * description or from the static curve builder. The table is shared and writable, because the tool
 * slots are filled in at run time.
 */
#include "animation_format/MarrowCurve.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "animation_format/MarrowKnotSearch.h"
#include "platform/marrow/MarrowLog.h"

// The extractors dequantise with std::fma. Built for the baseline x86-64 that
// is a call into the C library per value; a second copy for processors with
// the instruction is chosen at load time. fma rounds once either way, and GCC
// in ISO mode fuses nothing else, so both copies give the same bits.
// Not under ThreadSanitizer: the chooser runs while the loader relocates the
// program, before the sanitizer's runtime exists, and its instrumented entry
// crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__FMA__) && \
    !defined(__SANITIZE_THREAD__)
#define MARROW_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define MARROW_FMA_CLONES
#endif

namespace marrow {

// CurveFindFormatFromDefinition compares these descriptions, names included, with the type a curve
// carries. Renaming a member here would stop curves of that layout from being recognised.
const data_type_definition CurveDataHeaderType[] = {DefineMember(UInt8Member, "Format"),
                                                    DefineMember(UInt8Member, "Degree"), EndOfDefinition()};

// The header member's name includes the layout's name. This is what tells D3K16uC16u from
// D9I3K16uC16u, whose remaining members are identical.
#define MARROW_CURVE_HEADER(Name) DefineMember(InlineMember, "CurveDataHeader_" #Name, CurveDataHeaderType)

const data_type_definition CurveDataDaKeyframes32fType[] = {
    MARROW_CURVE_HEADER(DaKeyframes32f), DefineMember(Int16Member, "Dimension"),
    DefineMember(ReferenceToArrayMember, "Controls", Real32Type), EndOfDefinition()};
const data_type_definition CurveDataDaK32fC32fType[] = {
    MARROW_CURVE_HEADER(DaK32fC32f), DefineMember(Int16Member, "Padding"),
    DefineMember(ReferenceToArrayMember, "Knots", Real32Type),
    DefineMember(ReferenceToArrayMember, "Controls", Real32Type), EndOfDefinition()};
const data_type_definition CurveDataDaIdentityType[] = {MARROW_CURVE_HEADER(DaIdentity),
                                                        DefineMember(Int16Member, "Dimension"), EndOfDefinition()};
const data_type_definition CurveDataDaConstant32fType[] = {
    MARROW_CURVE_HEADER(DaConstant32f), DefineMember(Int16Member, "Padding"),
    DefineMember(ReferenceToArrayMember, "Controls", Real32Type), EndOfDefinition()};
// Two header bytes and the 16-bit Padding make four bytes, which puts the inline floats on a
// 4-byte boundary.
const data_type_definition CurveDataD3Constant32fType[] = {
    MARROW_CURVE_HEADER(D3Constant32f), DefineMember(Int16Member, "Padding"),
    DefineMember(Real32Member, "Controls", nullptr, 3), EndOfDefinition()};
const data_type_definition CurveDataD4Constant32fType[] = {
    MARROW_CURVE_HEADER(D4Constant32f), DefineMember(Int16Member, "Padding"),
    DefineMember(Real32Member, "Controls", nullptr, 4), EndOfDefinition()};

// KnotsControls holds all the knots first and then the controls, in one integer width. With 2
// knots and 3 dimensions that is 2 + 6 = 8 values. ControlScaleOffsets holds one scale per
// dimension, then one offset per dimension.
#define MARROW_DA_KC(Name, Element)                                                     \
    const data_type_definition CurveData##Name##Type[] = {                              \
        MARROW_CURVE_HEADER(Name), DefineMember(UInt16Member, "OneOverKnotScaleTrunc"), \
        DefineMember(ReferenceToArrayMember, "ControlScaleOffsets", Real32Type),        \
        DefineMember(ReferenceToArrayMember, "KnotsControls", Element), EndOfDefinition()};
MARROW_DA_KC(DaK16uC16u, UInt16Type)
MARROW_DA_KC(DaK8uC8u, UInt8Type)

#define MARROW_D4N_KC(Name, Element)                                                      \
    const data_type_definition CurveData##Name##Type[] = {                                \
        MARROW_CURVE_HEADER(Name), DefineMember(UInt16Member, "ScaleOffsetTableEntries"), \
        DefineMember(Real32Member, "OneOverKnotScale"),                                   \
        DefineMember(ReferenceToArrayMember, "KnotsControls", Element), EndOfDefinition()};
MARROW_D4N_KC(D4nK16uC15u, UInt16Type)
MARROW_D4N_KC(D4nK8uC7u, UInt8Type)

#define MARROW_D3_KC(Name, First, Element)                              \
    const data_type_definition CurveData##Name##Type[] = {              \
        MARROW_CURVE_HEADER(Name),                                      \
        DefineMember(UInt16Member, First),                              \
        DefineMember(Real32Member, "ControlScales", nullptr, 3),        \
        DefineMember(Real32Member, "ControlOffsets", nullptr, 3),       \
        DefineMember(ReferenceToArrayMember, "KnotsControls", Element), \
        EndOfDefinition()};
MARROW_D3_KC(D3K16uC16u, "OneOverKnotScaleTrunc", UInt16Type)
MARROW_D3_KC(D3K8uC8u, "OneOverKnotScaleTrunc", UInt8Type)
MARROW_D3_KC(D9I3K16uC16u, "OneOverKnotScaleTrunc", UInt16Type)
MARROW_D3_KC(D9I3K8uC8u, "OneOverKnotScaleTrunc", UInt8Type)
MARROW_D3_KC(D3I1K32fC32f, "Padding", Real32Type)
MARROW_D3_KC(D3I1K16uC16u, "OneOverKnotScaleTrunc", UInt16Type)
MARROW_D3_KC(D3I1K8uC8u, "OneOverKnotScaleTrunc", UInt8Type)

#define MARROW_D9I1_KC(Name, Element)                                   \
    const data_type_definition CurveData##Name##Type[] = {              \
        MARROW_CURVE_HEADER(Name),                                      \
        DefineMember(UInt16Member, "OneOverKnotScaleTrunc"),            \
        DefineMember(Real32Member, "ControlScale"),                     \
        DefineMember(Real32Member, "ControlOffset"),                    \
        DefineMember(ReferenceToArrayMember, "KnotsControls", Element), \
        EndOfDefinition()};
MARROW_D9I1_KC(D9I1K16uC16u, UInt16Type)
MARROW_D9I1_KC(D9I1K8uC8u, UInt8Type)

#undef MARROW_CURVE_HEADER
#undef MARROW_DA_KC
#undef MARROW_D4N_KC
#undef MARROW_D3_KC
#undef MARROW_D9I1_KC

namespace {
// This is 1/sqrt(2). When the largest component of a unit quaternion is left out, none of the
// other three can exceed this size, so the widest table row needs to span only -S to S.
constexpr f32 S = 0.70710677f;
}  // namespace

// A row maps a fraction from 0 to 1 onto a range by scale and offset: {S / 2, -3 * S / 4} covers
// -3S/4 to -S/4. Rows 8 to 15 are rows 0 to 7 with both signs flipped, so the top bit of a row
// number mirrors the range. The order is part of the stored data, since curves hold row numbers.
const quaternion_scale_offset QuaternionCurveScaleOffsetTable[16] = {
    {2 * S, -S},      {S, -S / 2},     {S / 2, -3 * S / 4}, {S / 2, -S / 4}, {S / 2, S / 4},      {S / 4, -S / 4},
    {S / 4, -S / 8},  {S / 4, 0.0f},   {-2 * S, S},         {-S, S / 2},     {-S / 2, 3 * S / 4}, {-S / 2, S / 4},
    {-S / 2, -S / 4}, {-S / 4, S / 4}, {-S / 4, S / 8},     {-S / 4, 0.0f},
};

// Entry i is i as a float. The macros grow the list by fours, so B64(64) expands to 64 through
// 127.
const f32 ByteToFloatTable[256] = {
#define B4(i) f32(i), f32(i + 1), f32(i + 2), f32(i + 3)
#define B16(i) B4(i), B4(i + 4), B4(i + 8), B4(i + 12)
#define B64(i) B16(i), B16(i + 16), B16(i + 32), B16(i + 48)
    B64(0), B64(64), B64(128), B64(192)
#undef B4
#undef B16
#undef B64
};

const f32 CurveIdentityPosition[3] = {0, 0, 0};
const f32 CurveIdentityNormal[3] = {0, 0, 1};
// The real part comes last, so this is the quaternion for no rotation.
const f32 CurveIdentityOrientation[4] = {0, 0, 0, 1};
// A 3x3 identity matrix with ones at indices 0, 4 and 8, the same places the nine-value layouts
// write their diagonal.
const f32 CurveIdentityScaleShear[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const f32 CurveIdentityScale[3] = {1, 1, 1};
const f32 CurveIdentityShear[6] = {0, 0, 0, 0, 0, 0};

// The 16 stored bits are the upper half of a 32-bit float: sign, exponent and the top seven
// mantissa bits. For example 0x41F0 becomes 0x41F00000, which is 30.0. Going through memcpy
// reinterprets the bits without breaking the aliasing rules.
f32 KnotScaleFromTrunc(u16 OneOverKnotScaleTrunc) {
    u32 bits = u32(OneOverKnotScaleTrunc) << 16;
    f32 scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return scale;
}

namespace {

// The cast checks nothing. It relies on the caller having picked T from the format byte and on the
// data pointer being non-null, which holds for functions reached through TypeOf.
template <typename T>
const T& Data(const curve2& Curve) {
    return *static_cast<const T*>(Curve.CurveData.Object);
}

s32 NonNegative(s32 Count) { return Count > 0 ? Count : 0; }

// An array whose pointer is null (a reference into a section that is not
// loaded) holds nothing, whatever its stored count.
template <typename T>
s32 CountOf(s32 Count, const T* Array) {
    return Array ? NonNegative(Count) : 0;
}

// Reciprocal of a knot scale; a zero scale puts every knot at time 0.
f32 Reciprocal(f32 Scale) { return Scale != 0.0f ? 1.0f / Scale : 0.0f; }

// These overloads let one template body serve byte, 16-bit and float storage. Floats pass through
// unchanged.
f32 ToFloat(u8 Value) { return ByteToFloatTable[Value]; }
f32 ToFloat(u16 Value) { return f32(Value); }
f32 ToFloat(f32 Value) { return Value; }

s32 QuantizedSearch(s32 KnotCount, const u16* Knots, f32 Time, f32 Scale) {
    // The time is converted once into the knots' own integer units, so the search compares
    // integers and no knot has to be turned back into a float.
    return FindKnotUint16(KnotCount, Knots, u16(QuantizedKnotKey(Time, Scale)));
}
s32 QuantizedSearch(s32 KnotCount, const u8* Knots, f32 Time, f32 Scale) {
    return FindKnotUint8(KnotCount, Knots, u8(QuantizedKnotKey(Time, Scale)));
}

// Knot times of a knots-first array: stored value times the reciprocal scale.
template <typename Value>
void WriteQuantizedTimes(const Value* Knots, s32 First, s32 Count, f32 InverseScale, f32* Out) {
    if (!Out) {
        return;
    }
    for (s32 i = 0; i < Count; ++i) {
        // With a scale of 30, a stored knot of 60 gives a time of about 2. The reciprocal is
        // computed once by the caller, so the loop only multiplies.
        Out[i] = ToFloat(Knots[First + i]) * InverseScale;
    }
}

// --- An unreadable curve: no data or a format byte outside the table.
s32 NoDimension(const curve2&) { return 0; }
s32 NoKnots(const curve2&) { return 0; }
s32 NoKnot(const curve2&, f32) { return -1; }
s32 NoCloseKnot(const curve2&, f32, s32) { return -1; }
void NoExtract(const curve2&, s32, s32, f32*, f32*, const f32*) {}
// Search results for layouts with no knot array to search: constants, identity and DaKeyframes32f
// answer index 0 for every time. This differs from the -1 above, which marks an unreadable curve.
s32 KnotZero(const curve2&, f32) { return 0; }
s32 CloseKnotZero(const curve2&, f32, s32) { return 0; }

// --- DaKeyframes32f
s32 KeyframesDimension(const curve2& Curve) { return Data<curve_data_da_keyframes32f>(Curve).Dimension; }
s32 KeyframesKnotCount(const curve2& Curve) {
    const auto& data = Data<curve_data_da_keyframes32f>(Curve);
    // The count comes from the controls alone: 12 controls at Dimension 3 are 4 keys. Testing
    // Dimension first avoids a division by zero and reports such data as empty.
    return data.Dimension > 0 ? CountOf(data.ControlCount, data.Controls) / data.Dimension : 0;
}
// The layout has no knot times, so the knot buffer is left untouched. A caller who passes one must
// fill it beforehand, as CurveExtractKnotValue does.
void KeyframesExtract(const curve2& Curve, s32 First, s32 Count, f32*, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_da_keyframes32f>(Curve);
    if (Controls && data.Controls && data.Dimension > 0 && Count > 0) {
        // The start index is widened to 64 bits before the multiplication, so a large First times
        // Dimension does not overflow 32 bits.
        std::memcpy(Controls, data.Controls + s64(First) * data.Dimension, sizeof(f32) * Count * data.Dimension);
    }
}

// --- DaK32fC32f
s32 K32fDimension(const curve2& Curve) {
    const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
    const s32 knots = CountOf(data.KnotCount, data.Knots);
    // The dimension is not stored but derived: 12 controls over 4 knots give 3. Data without knots
    // therefore reports 0 even when it has controls.
    return knots > 0 ? CountOf(data.ControlCount, data.Controls) / knots : 0;
}
s32 K32fKnotCount(const curve2& Curve) {
    const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
    return CountOf(data.KnotCount, data.Knots);
}
s32 K32fFind(const curve2& Curve, f32 Time) {
    const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
    return FindKnot(CountOf(data.KnotCount, data.Knots), data.Knots, Time);
}
// The start index is ignored and a full search is done, so a poor hint cannot change the result.
s32 K32fFindClose(const curve2& Curve, f32 Time, s32) { return K32fFind(Curve, Time); }
void K32fExtract(const curve2& Curve, s32 First, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
    // Returning early keeps a negative Count from becoming a huge size in the copies below.
    if (Count <= 0) {
        return;
    }
    if (Knots && data.Knots) {
        std::memcpy(Knots, data.Knots + First, sizeof(f32) * Count);
    }
    s32 dimension = K32fDimension(Curve);
    // A positive dimension already proves that the control array is non-null and has entries,
    // because CountOf gives 0 for a null array.
    if (Controls && dimension > 0) {
        std::memcpy(Controls, data.Controls + s64(First) * dimension, sizeof(f32) * Count * dimension);
    }
}

// --- DaIdentity
s32 IdentityDimension(const curve2& Curve) { return Data<curve_data_da_identity>(Curve).Dimension; }
void IdentityExtract(const curve2& Curve, s32, s32 Count, f32* Knots, f32* Controls, const f32* Identity) {
    // The time is written only for a request of exactly one knot, since the table lists this
    // layout as having none.
    if (Knots && Count == 1) {
        Knots[0] = 0.0f;
    }
    s32 dimension = IdentityDimension(Curve);
    // The curve stores only its dimension, so the values come from the caller. Identity must hold
    // at least that many floats; when it is null, Controls is left unchanged.
    if (Controls && Identity && dimension > 0) {
        std::memcpy(Controls, Identity, sizeof(f32) * dimension);
    }
}

// --- Constants: one knot at time 0, the controls written once.
s32 ConstantDimension(const curve2& Curve) {
    const auto& data = Data<curve_data_da_constant32f>(Curve);
    // With a single knot, the number of controls is the dimension.
    return CountOf(data.ControlCount, data.Controls);
}
s32 OneKnot(const curve2&) { return 1; }
void ConstantExtract(const curve2& Curve, s32, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_da_constant32f>(Curve);
    if (Knots && Count > 0) {
        Knots[0] = 0.0f;
    }
    // The controls are copied without looking at Count, so the buffer needs room for one full set.
    // A request for several knots fills only the first set.
    if (Controls && ConstantDimension(Curve) > 0) {
        std::memcpy(Controls, data.Controls, sizeof(f32) * ConstantDimension(Curve));
    }
}
template <s32 Dimension>
s32 FixedDimension(const curve2&) {
    return Dimension;
}
template <s32 Dimension>
void FixedConstantExtract(const curve2& Curve, s32, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_dn_constant32f<Dimension>>(Curve);
    if (Knots && Count > 0) {
        Knots[0] = 0.0f;
    }
    if (Controls) {
        // The floats lie inside the curve object itself and not behind a reference, so there is no
        // array pointer to test.
        std::memcpy(Controls, data.Controls, sizeof(f32) * Dimension);
    }
}

// --- DaK16uC16u, DaK8uC8u
template <typename Value>
s32 DaKCDimension(const curve2& Curve) {
    const auto& data = Data<curve_data_da_k_c<Value>>(Curve);
    // The table holds a scale and an offset for each dimension, so 6 entries mean 3 dimensions.
    return CountOf(data.ControlScaleOffsetCount, data.ControlScaleOffsets) / 2;
}
template <typename Value>
s32 DaKCKnotCount(const curve2& Curve) {
    const auto& data = Data<curve_data_da_k_c<Value>>(Curve);
    // Each knot takes one knot value plus one control per dimension: 8 values at dimension 3 are 8
    // / 4 = 2 knots. The added 1 also keeps the divisor above zero when the scale table is
    // missing.
    return CountOf(data.KnotControlCount, data.KnotsControls) / (DaKCDimension<Value>(Curve) + 1);
}
template <typename Value>
s32 DaKCFind(const curve2& Curve, f32 Time) {
    const auto& data = Data<curve_data_da_k_c<Value>>(Curve);
    return QuantizedSearch(DaKCKnotCount<Value>(Curve), data.KnotsControls, Time,
                           KnotScaleFromTrunc(data.OneOverKnotScaleTrunc));
}
template <typename Value>
s32 DaKCFindClose(const curve2& Curve, f32 Time, s32) {
    return DaKCFind<Value>(Curve, Time);
}
// Rebuilds each control as stored value times scale plus offset, with a separate pair for each
// dimension. First and Count are used as given, so the range has to lie within the knot count.
template <typename Value>
MARROW_FMA_CLONES void DaKCExtract(const curve2& Curve, s32 First, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_da_k_c<Value>>(Curve);
    const s32 n = DaKCKnotCount<Value>(Curve);
    const s32 d = DaKCDimension<Value>(Curve);
    WriteQuantizedTimes(data.KnotsControls, First, Count, Reciprocal(KnotScaleFromTrunc(data.OneOverKnotScaleTrunc)),
                        Knots);
    if (!Controls) {
        return;
    }
    const f32* scales = data.ControlScaleOffsets;
    // For dimension 3, entries 0 to 2 are the scales and entries 3 to 5 the offsets.
    const f32* offsets = data.ControlScaleOffsets + d;
    for (s32 i = 0; i < Count; ++i) {
        // Steps over all n knots and then d controls for each earlier knot. With n = 4 and d = 3,
        // the controls of knot 2 begin at index 4 + 6 = 10.
        const Value* values = data.KnotsControls + n + s64(First + i) * d;
        for (s32 j = 0; j < d; ++j) {
            // A stored 100 with scale 0.5 and offset -10 gives 40. Output is packed, so knot i of
            // the request starts at i * d.
            Controls[i * d + j] = std::fma(ToFloat(values[j]), scales[j], offsets[j]);
        }
    }
}

// --- D4nK16uC15u, D4nK8uC7u
template <typename Value>
s32 D4nKnotCount(const curve2& Curve) {
    const auto& data = Data<curve_data_d4n_k_c<Value>>(Curve);
    // A knot takes four values, its time and three stored components, so 40 values are 10 knots.
    return CountOf(data.KnotControlCount, data.KnotsControls) >> 2;
}
template <typename Value>
s32 D4nFind(const curve2& Curve, f32 Time) {
    const auto& data = Data<curve_data_d4n_k_c<Value>>(Curve);
    // The knot scale is a full float here and needs no expansion, because the header's 16-bit slot
    // holds the range table entries instead.
    return QuantizedSearch(D4nKnotCount<Value>(Curve), data.KnotsControls, Time, data.OneOverKnotScale);
}
template <typename Value>
s32 D4nFindClose(const curve2& Curve, f32 Time, s32) {
    return D4nFind<Value>(Curve, Time);
}
// Unpacks unit quaternions from three stored components each. The fourth is rebuilt from the unit
// length, and the top bits of the three values say which component it is and what sign it has.
template <typename Value>
MARROW_FMA_CLONES void D4nExtract(const curve2& Curve, s32 First, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<curve_data_d4n_k_c<Value>>(Curve);
    const s32 n = D4nKnotCount<Value>(Curve);
    WriteQuantizedTimes(data.KnotsControls, First, Count, Reciprocal(data.OneOverKnotScale), Knots);
    if (!Controls) {
        return;
    }
    // The top bit of each value is a flag and the bits below it are the magnitude: 15 bits with a
    // maximum of 32767, or 7 bits with a maximum of 127.
    constexpr u32 flagBit = sizeof(Value) == 2 ? 0x8000u : 0x80u;
    const f32 unit = sizeof(Value) == 2 ? 1.0f / 32767.0f : 1.0f / 127.0f;
    f32 scale[4];
    f32 offset[4];
    for (s32 k = 0; k < 4; ++k) {
        // Each output component has its own four-bit row number, lowest bits first. An entry word
        // of 0x0021 gives component 0 row 1, component 1 row 2, and the other two row 0.
        const quaternion_scale_offset& entry =
            QuaternionCurveScaleOffsetTable[(data.ScaleOffsetTableEntries >> (4 * k)) & 15];
        // Folding the unit into the scale maps the largest magnitude onto the far end of the row's
        // range, up to rounding, without a division per value.
        scale[k] = entry.Scale * unit;
        offset[k] = entry.Offset;
    }
    for (s32 i = 0; i < Count; ++i) {
        // Three components per knot follow the n knots, while four are written out, which is why
        // the input and output strides differ.
        const Value* c = data.KnotsControls + n + s64(First + i) * 3;
        f32* q = Controls + i * 4;
        // The flags of the second and third values form the index of the component that was left
        // out. Set and clear gives 2; both set gives 3.
        const s32 r = ((c[1] & flagBit) ? 2 : 0) + ((c[2] & flagBit) ? 1 : 0);
        f32 sum = 0.0f;
        for (s32 v = 0; v < 3; ++v) {
            // Stored components begin just after the missing one and wrap around. With r = 2 they
            // land in 3, 0 and 1, so r itself is not written in this loop.
            const s32 k = (r + 1 + v) & 3;
            // The mask removes the flag bit first; left in, it would add 32768 or 128 to the
            // magnitude. The sum of squares is gathered along the way for the missing component.
            q[k] = std::fma(ToFloat(Value(c[v] & (flagBit - 1))), scale[k], offset[k]);
            sum = std::fma(q[k], q[k], sum);
        }
        // Rounding can push the sum past 1; the rebuilt component is then 0.
        f32 rest = 1.0f - sum;
        f32 rebuilt = rest > 0.0f ? std::sqrt(rest) : 0.0f;
        // The square root loses the sign, so the first value's flag supplies it.
        q[r] = (c[0] & flagBit) ? -rebuilt : rebuilt;
    }
}

// --- Formats with three scales and offsets, or one scale and offset.
enum class control_shape { D3, D9I1, D9I3, D3I1 };

// D3 and D9I3 store three independent values per knot. D3I1 and D9I1 store one, which is spread
// over all the outputs that vary.
template <typename Value, control_shape Shape>
s32 ValuesPerKnot() {
    return Shape == control_shape::D3 || Shape == control_shape::D9I3 ? 3 : 1;
}

// D9I1 has a single scale and offset where the other shapes have three of each, so it needs its
// own data type.
template <typename Value, control_shape Shape>
using shape_data =
    std::conditional_t<Shape == control_shape::D9I1, curve_data_d9i1_k_c<Value>, curve_data_d3_k_c<Value>>;

template <typename Value, control_shape Shape>
s32 ShapedKnotCount(const curve2& Curve) {
    const auto& data = Data<shape_data<Value, Shape>>(Curve);
    s32 count = CountOf(data.KnotControlCount, data.KnotsControls);
    // The knot itself counts as one more value, so an entry takes four values or two. A leftover
    // part of an entry is dropped.
    return ValuesPerKnot<Value, Shape>() == 3 ? count >> 2 : count / 2;
}
template <typename Value, control_shape Shape>
s32 ShapedFind(const curve2& Curve, f32 Time) {
    const auto& data = Data<shape_data<Value, Shape>>(Curve);
    const s32 n = ShapedKnotCount<Value, Shape>(Curve);
    // Float knots are compared with the time directly. The branch must be chosen at compile time,
    // since there is no quantised search for float arrays, and the scale field is then not read.
    if constexpr (std::is_same_v<Value, f32>) {
        return FindKnot(n, data.KnotsControls, Time);
    } else {
        return QuantizedSearch(n, data.KnotsControls, Time, KnotScaleFromTrunc(data.OneOverKnotScaleTrunc));
    }
}
template <typename Value, control_shape Shape>
s32 ShapedFindClose(const curve2& Curve, f32 Time, s32) {
    return ShapedFind<Value, Shape>(Curve, Time);
}
// One body handles all four shapes: knots are copied or rescaled first, then the stored values are
// expanded to three or nine floats per knot. As in DaKCExtract, the requested range has to lie
// within the knot count.
template <typename Value, control_shape Shape>
MARROW_FMA_CLONES void ShapedExtract(const curve2& Curve, s32 First, s32 Count, f32* Knots, f32* Controls, const f32*) {
    const auto& data = Data<shape_data<Value, Shape>>(Curve);
    const s32 n = ShapedKnotCount<Value, Shape>(Curve);
    if (Knots) {
        if constexpr (std::is_same_v<Value, f32>) {
            // Float knots need no scaling. A negative Count is raised to zero because memcpy would
            // take it as an enormous size.
            std::memcpy(Knots, data.KnotsControls + First, sizeof(f32) * NonNegative(Count));
        } else {
            WriteQuantizedTimes(data.KnotsControls, First, Count,
                                Reciprocal(KnotScaleFromTrunc(data.OneOverKnotScaleTrunc)), Knots);
        }
    }
    if (!Controls) {
        return;
    }
    constexpr s32 per = Shape == control_shape::D3 || Shape == control_shape::D9I3 ? 3 : 1;
    for (s32 i = 0; i < Count; ++i) {
        // The controls start after all n knots. With n = 5 and three values per knot, knot 2
        // begins at index 5 + 6 = 11.
        const Value* v = data.KnotsControls + n + s64(First + i) * per;
        if constexpr (Shape == control_shape::D3) {
            f32* out = Controls + i * 3;
            for (s32 j = 0; j < 3; ++j) {
                out[j] = std::fma(ToFloat(v[j]), data.ControlScales[j], data.ControlOffsets[j]);
            }
        } else if constexpr (Shape == control_shape::D3I1) {
            f32* out = Controls + i * 3;
            for (s32 j = 0; j < 3; ++j) {
                // One value drives all three outputs through separate pairs, so the results lie on
                // a straight line. With scales 2, 0, 4 and offsets 0, 5, 0, a stored 1 gives 2, 5,
                // 4.
                out[j] = std::fma(ToFloat(v[0]), data.ControlScales[j], data.ControlOffsets[j]);
            }
        } else {
            f32* out = Controls + i * 9;
            f32 u[3];
            if constexpr (Shape == control_shape::D9I1) {
                // One value sets the whole diagonal, which makes the matrix a uniform scale.
                u[0] = u[1] = u[2] = std::fma(ToFloat(v[0]), data.ControlScale, data.ControlOffset);
            } else {
                for (s32 j = 0; j < 3; ++j) {
                    u[j] = std::fma(ToFloat(v[j]), data.ControlScales[j], data.ControlOffsets[j]);
                }
            }
            // Writes a full 3x3 matrix with the values at indices 0, 4 and 8. The zeros are
            // written too, so the caller's buffer need not be cleared first.
            out[0] = u[0], out[1] = 0, out[2] = 0;
            out[3] = 0, out[4] = u[1], out[5] = 0;
            out[6] = 0, out[7] = 0, out[8] = u[2];
        }
    }
}

// --- Tool slots before the writer registers its curve tools.
void NoTools(const char* Operation) {
    // The placeholders below log the operation's name and return zero or null. They keep the tool
    // slots callable, so a caller has to check the result and not the pointer.
    MarrowLogError(NotImplementedLogMessage, "%s: no curve tools are registered", Operation);
}
s32 NoSetAllKnotValues(curve2*, s32, s32, const f32*, const f32*) {
    NoTools("SetAllKnotValues");
    return 0;
}
s32 NoAggrCurveData(const curve2*, void*) {
    NoTools("AggrCurveData");
    return 0;
}
curve2* NoCopyCurve(const curve2*) {
    NoTools("CopyCurve");
    return nullptr;
}
s32 NoScaleOffsetSwizzle(curve2*, s32, const s32*, const f32*, const f32*) {
    NoTools("ScaleOffsetSwizzle");
    return 0;
}

// Fills the last six slots of a table row. The initialisers are positional, so this order has to
// follow the fields of curve_type_info.
#define MARROW_TOOLS \
    TransformSamples, NoteSampleTransform, NoSetAllKnotValues, NoAggrCurveData, NoCopyCurve, NoScaleOffsetSwizzle

// Fills everything in a row after the definition and name. Shape and element type must agree with
// the row's definition, because the functions cast the data without checking it.
#define MARROW_SHAPED(Value, Shape, Dimension)                                                                        \
    FixedDimension<Dimension>, ShapedKnotCount<Value, control_shape::Shape>, ShapedFind<Value, control_shape::Shape>, \
        ShapedFindClose<Value, control_shape::Shape>, ShapedExtract<Value, control_shape::Shape>, MARROW_TOOLS

// TypeOf returns this row when it cannot use a curve's data, so the public calls yield empty
// results instead of following a bad pointer or index.
const curve_type_info InvalidCurveType = {nullptr, "(invalid)", NoDimension, NoKnots, NoKnot, NoCloseKnot, NoExtract,
                                          MARROW_TOOLS};

}  // namespace

// A row's position is its format value, so the order must match the format constants. Note that
// the D9I1 and D9I3 rows alternate, with the 16-bit pair before the 8-bit pair. The table is not
// const because SetCurveToolSlots rewrites the last four slots of each row.
curve_type_info CurveTypeTable[CurveFormatCount] = {
    {CurveDataDaKeyframes32fType, "DaKeyframes32f", KeyframesDimension, KeyframesKnotCount, KnotZero, CloseKnotZero,
     KeyframesExtract, MARROW_TOOLS},
    {CurveDataDaK32fC32fType, "DaK32fC32f", K32fDimension, K32fKnotCount, K32fFind, K32fFindClose, K32fExtract,
     MARROW_TOOLS},
    {CurveDataDaIdentityType, "DaIdentity", IdentityDimension, NoKnots, KnotZero, CloseKnotZero, IdentityExtract,
     MARROW_TOOLS},
    {CurveDataDaConstant32fType, "DaConstant32f", ConstantDimension, OneKnot, KnotZero, CloseKnotZero, ConstantExtract,
     MARROW_TOOLS},
    {CurveDataD3Constant32fType, "D3Constant32f", FixedDimension<3>, OneKnot, KnotZero, CloseKnotZero,
     FixedConstantExtract<3>, MARROW_TOOLS},
    {CurveDataD4Constant32fType, "D4Constant32f", FixedDimension<4>, OneKnot, KnotZero, CloseKnotZero,
     FixedConstantExtract<4>, MARROW_TOOLS},
    {CurveDataDaK16uC16uType, "DaK16uC16u", DaKCDimension<u16>, DaKCKnotCount<u16>, DaKCFind<u16>, DaKCFindClose<u16>,
     DaKCExtract<u16>, MARROW_TOOLS},
    {CurveDataDaK8uC8uType, "DaK8uC8u", DaKCDimension<u8>, DaKCKnotCount<u8>, DaKCFind<u8>, DaKCFindClose<u8>,
     DaKCExtract<u8>, MARROW_TOOLS},
    {CurveDataD4nK16uC15uType, "D4nK16uC15u", FixedDimension<4>, D4nKnotCount<u16>, D4nFind<u16>, D4nFindClose<u16>,
     D4nExtract<u16>, MARROW_TOOLS},
    {CurveDataD4nK8uC7uType, "D4nK8uC7u", FixedDimension<4>, D4nKnotCount<u8>, D4nFind<u8>, D4nFindClose<u8>,
     D4nExtract<u8>, MARROW_TOOLS},
    {CurveDataD3K16uC16uType, "D3K16uC16u", MARROW_SHAPED(u16, D3, 3)},
    {CurveDataD3K8uC8uType, "D3K8uC8u", MARROW_SHAPED(u8, D3, 3)},
    {CurveDataD9I1K16uC16uType, "D9I1K16uC16u", MARROW_SHAPED(u16, D9I1, 9)},
    {CurveDataD9I3K16uC16uType, "D9I3K16uC16u", MARROW_SHAPED(u16, D9I3, 9)},
    {CurveDataD9I1K8uC8uType, "D9I1K8uC8u", MARROW_SHAPED(u8, D9I1, 9)},
    {CurveDataD9I3K8uC8uType, "D9I3K8uC8u", MARROW_SHAPED(u8, D9I3, 9)},
    {CurveDataD3I1K32fC32fType, "D3I1K32fC32f", MARROW_SHAPED(f32, D3I1, 3)},
    {CurveDataD3I1K16uC16uType, "D3I1K16uC16u", MARROW_SHAPED(u16, D3I1, 3)},
    {CurveDataD3I1K8uC8uType, "D3I1K8uC8u", MARROW_SHAPED(u8, D3I1, 3)},
};
#undef MARROW_SHAPED
#undef MARROW_TOOLS

namespace {

const curve_type_info& TypeOf(const curve2& Curve) {
    const auto* header = static_cast<const curve_data_header*>(Curve.CurveData.Object);
    // The bound is tested before indexing, because the byte comes from the curve data. An
    // unmatched curve whose byte was set to 255 by CurveInitializeFormat ends up at the fallback
    // row.
    return header && header->Format < CurveFormatCount ? CurveTypeTable[header->Format] : InvalidCurveType;
}

s32 FormatOf(const curve2& Curve) {
    const auto* header = static_cast<const curve_data_header*>(Curve.CurveData.Object);
    // Returns the raw byte, which may lie outside the table; -1 stands only for missing data.
    // Callers compare it with known formats or test its range before using it as an index.
    return header ? header->Format : -1;
}

}  // namespace

void TransformSamples(s32, s32, f32*, const f32*, const f32*, const f32*) {}

void NoteSampleTransform(curve2*, const f32*, const f32*, const f32*) {}

// Replaces the tool functions in every row at once. A null argument puts the logging placeholder
// back, so passing four nulls undoes a registration. The shared table is written without a lock,
// so this has to finish before other threads use it.
void SetCurveToolSlots(curve_set_all_knot_values* SetAllKnotValues, curve_aggr_curve_data* AggrCurveData,
                       curve_copy_curve* CopyCurve, curve_scale_offset_swizzle* ScaleOffsetSwizzle) {
    for (curve_type_info& row : CurveTypeTable) {
        row.SetAllKnotValues = SetAllKnotValues ? SetAllKnotValues : NoSetAllKnotValues;
        row.AggrCurveData = AggrCurveData ? AggrCurveData : NoAggrCurveData;
        row.CopyCurve = CopyCurve ? CopyCurve : NoCopyCurve;
        row.ScaleOffsetSwizzle = ScaleOffsetSwizzle ? ScaleOffsetSwizzle : NoScaleOffsetSwizzle;
    }
}

// Tries the rows in order and returns the index of the first whose description matches in both
// layout and names, or -1 when none does.
s32 CurveFindFormatFromDefinition(const data_type_definition* Definition) {
    for (s32 format = 0; format < CurveFormatCount; ++format) {
        if (DataTypesAreEqualWithNames(CurveTypeTable[format].Definition, Definition)) {
            return format;
        }
    }
    return -1;
}

// Sets the format byte from the curve's type description. The reading functions go by that byte
// alone, so this has to run before them on data whose byte is not yet set.
s32 CurveInitializeFormat(curve2* Curve) {
    s32 format = CurveFindFormatFromDefinition(Curve->CurveData.Type);
    if (auto* header = static_cast<curve_data_header*>(Curve->CurveData.Object)) {
        // With no match, -1 is narrowed to 255, which lies outside the table and makes the curve
        // read as invalid. The return value stays -1.
        header->Format = u8(format);
    }
    return format;
}

bool CurveFormatIsInitializedCorrectly(const curve2& Curve, bool CheckDefinition) {
    s32 format = FormatOf(Curve);
    if (format < 0 || format >= CurveFormatCount) {
        return false;
    }
    // Without CheckDefinition only the range of the byte is tested. The full check also catches a
    // byte that is in range but belongs to another layout.
    return !CheckDefinition || DataTypesAreEqualWithNames(CurveTypeTable[format].Definition, Curve.CurveData.Type);
}

bool CurveIsKeyframed(const curve2& Curve) {
    s32 format = FormatOf(Curve);
    if (format == CurveFormatDaKeyframes32f) {
        return true;
    }
    // This layout can stand for three further kinds of curve by its counts. No knots but at least
    // one control means plain keyframes.
    if (format == CurveFormatDaK32fC32f) {
        const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
        return data.KnotCount == 0 && data.ControlCount >= 1;
    }
    return false;
}

bool CurveIsIdentity(const curve2& Curve) {
    s32 format = FormatOf(Curve);
    if (format == CurveFormatDaIdentity) {
        return true;
    }
    if (format == CurveFormatDaK32fC32f) {
        const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
        // With neither knots nor controls, the curve stands for the identity. The stored counts
        // are compared directly, so a null array with a non-zero count does not qualify.
        return data.KnotCount == 0 && data.ControlCount == 0;
    }
    return false;
}

bool CurveIsConstantOrIdentity(const curve2& Curve) {
    s32 format = FormatOf(Curve);
    // A range test that depends on the format constants staying together: identity first, then the
    // three constant layouts, ending with D4Constant32f.
    if (format >= CurveFormatDaIdentity && format <= CurveFormatD4Constant32f) {
        return true;
    }
    if (format == CurveFormatDaK32fC32f) {
        const auto& data = Data<curve_data_da_k32f_c32f>(Curve);
        // A single knot holds one value for all time, so it counts as constant. The second test is
        // the identity form also used by CurveIsIdentity.
        return data.KnotCount == 1 || (data.KnotCount == 0 && data.ControlCount == 0);
    }
    return false;
}

bool CurveIsConstantNotIdentity(const curve2& Curve) {
    return CurveIsConstantOrIdentity(Curve) && !CurveIsIdentity(Curve);
}

s32 CurveGetKnotCount(const curve2& Curve) { return TypeOf(Curve).GetKnotCount(Curve); }
s32 CurveGetDimensionUnchecked(const curve2& Curve) { return TypeOf(Curve).GetDimensionUnchecked(Curve); }
// Gives 0 for a curve without knots. A DaIdentity curve therefore reports 0 here, while the
// unchecked call returns its stored Dimension.
s32 CurveGetDimension(const curve2& Curve) {
    return CurveGetKnotCount(Curve) == 0 ? 0 : CurveGetDimensionUnchecked(Curve);
}
s32 CurveGetDegree(const curve2& Curve) {
    const auto* header = static_cast<const curve_data_header*>(Curve.CurveData.Object);
    // Degree is read straight from the header, whatever the format byte says, and is 0 only for
    // missing data or a stored zero.
    return header ? header->Degree : 0;
}
const data_type_definition* CurveGetDataTypeDefinition(const curve2& Curve) { return Curve.CurveData.Type; }

s32 CurveFindKnot(const curve2& Curve, f32 Time) { return TypeOf(Curve).FindKnot(Curve, Time); }
// The start index is passed on, but the functions in the table ignore it and give the same result
// as CurveFindKnot.
s32 CurveFindCloseKnot(const curve2& Curve, f32 Time, s32 StartKnotIndex) {
    return TypeOf(Curve).FindCloseKnot(Curve, Time, StartKnotIndex);
}

// Either result pointer may be null to skip that half. Otherwise KnotResults needs KnotCount
// floats and ControlResults needs KnotCount times the dimension. IdentityVector is read only for
// DaIdentity curves.
void CurveExtractKnotValues(const curve2& Curve, s32 KnotIndex, s32 KnotCount, f32* KnotResults, f32* ControlResults,
                            const f32* IdentityVector) {
    TypeOf(Curve).ExtractKnotValues(Curve, KnotIndex, KnotCount, KnotResults, ControlResults, IdentityVector);
}

f32 CurveExtractKnotValue(const curve2& Curve, s32 KnotIndex, f32* ControlResult, const f32* IdentityVector) {
    // The zero matters: DaKeyframes32f and unreadable curves write no knot time, and the function
    // would otherwise return an uninitialised value.
    f32 time = 0.0f;
    CurveExtractKnotValues(Curve, KnotIndex, 1, &time, ControlResult, IdentityVector);
    return time;
}

bool CurveIsTypeDaK32fC32f(const curve2& Curve) { return FormatOf(Curve) == CurveFormatDaK32fC32f; }

// Returns the curve's own data and not a copy, so writes through the pointer change the curve.
// Other formats and missing data give null.
curve_data_da_k32f_c32f* CurveGetContentsOfDaK32fC32f(const curve2& Curve) {
    return CurveIsTypeDaK32fC32f(Curve) ? static_cast<curve_data_da_k32f_c32f*>(Curve.CurveData.Object) : nullptr;
}

// Builds a curve over storage the caller provides. Nothing is allocated or copied, so Data, Knots
// and Controls must outlive the curve.
curve2* CurveMakeStaticDaK32fC32f(curve2* Curve, curve_data_da_k32f_c32f* Data, s32 KnotCount, s32 Degree,
                                  s32 Dimension, f32* Knots, f32* Controls) {
    // The type and the format byte are set together, so the result can be read at once without
    // CurveInitializeFormat.
    Curve->CurveData.Type = CurveDataDaK32fC32fType;
    Curve->CurveData.Object = Data;
    Data->CurveDataHeader.Format = CurveFormatDaK32fC32f;
    Data->CurveDataHeader.Degree = u8(Degree);
    Data->Padding = 0;
    Data->KnotCount = KnotCount;
    Data->Knots = Knots;
    // The dimension is kept only through this product: 4 knots at dimension 3 store 12, and
    // K32fDimension divides to get 3 back. With KnotCount 0 both counts are 0 and the curve reads
    // as the identity.
    Data->ControlCount = KnotCount * Dimension;
    Data->Controls = Controls;
    return Curve;
}

}  // namespace marrow

using namespace marrow;

// The functions from here on are a global-scope entry layer that takes pointers and forwards to
// the namespace versions. A curve pointer that is dereferenced here must not be null, although the
// data it refers to may be.
s32 MarrowCurveInitializeFormat(curve2* Curve) { return CurveInitializeFormat(Curve); }
s32 MarrowCurveFormatIsInitializedCorrectly(const curve2* Curve, s32 CheckDefinition) {
    // Truth values cross this layer as integers: a non-zero argument counts as true, and results
    // are exactly 1 or 0.
    return CurveFormatIsInitializedCorrectly(*Curve, CheckDefinition != 0) ? 1 : 0;
}
s32 MarrowCurveIsKeyframed(const curve2* Curve) { return CurveIsKeyframed(*Curve) ? 1 : 0; }
s32 MarrowCurveIsIdentity(const curve2* Curve) { return CurveIsIdentity(*Curve) ? 1 : 0; }
s32 MarrowCurveIsConstantOrIdentity(const curve2* Curve) { return CurveIsConstantOrIdentity(*Curve) ? 1 : 0; }
s32 MarrowCurveIsConstantNotIdentity(const curve2* Curve) { return CurveIsConstantNotIdentity(*Curve) ? 1 : 0; }
s32 MarrowCurveGetKnotCount(const curve2* Curve) { return CurveGetKnotCount(*Curve); }
s32 MarrowCurveGetDimension(const curve2* Curve) { return CurveGetDimension(*Curve); }
s32 MarrowCurveGetDegree(const curve2* Curve) { return CurveGetDegree(*Curve); }
const marrow_data_type_definition* MarrowCurveGetDataTypeDefinition(const curve2* Curve) {
    return CurveGetDataTypeDefinition(*Curve);
}
s32 MarrowCurveIsTypeDaK32fC32f(const curve2* Curve) { return CurveIsTypeDaK32fC32f(*Curve) ? 1 : 0; }
curve_data_da_k32f_c32f* MarrowCurveGetContentsOfDaK32fC32f(const curve2* Curve) {
    return CurveGetContentsOfDaK32fC32f(*Curve);
}
curve2* MarrowCurveMakeStaticDaK32fC32f(curve2* Curve, curve_data_da_k32f_c32f* Data, s32 KnotCount, s32 Degree,
                                        s32 Dimension, f32* Knots, f32* Controls) {
    return CurveMakeStaticDaK32fC32f(Curve, Data, KnotCount, Degree, Dimension, Knots, Controls);
}
f32 MarrowCurveExtractKnotValue(const curve2* Curve, s32 KnotIndex, f32* ControlResult, const f32* IdentityVector) {
    return CurveExtractKnotValue(*Curve, KnotIndex, ControlResult, IdentityVector);
}
void MarrowCurveExtractKnotValues(const curve2* Curve, s32 KnotIndex, s32 KnotCount, f32* KnotResults,
                                  f32* ControlResults, const f32* IdentityVector) {
    CurveExtractKnotValues(*Curve, KnotIndex, KnotCount, KnotResults, ControlResults, IdentityVector);
}
// These point at the arrays above and copy nothing. Their values are address constants, so they
// are ready before run-time initialisers in other files execute.
const f32* const MarrowCurveIdentityPosition = CurveIdentityPosition;
const f32* const MarrowCurveIdentityNormal = CurveIdentityNormal;
const f32* const MarrowCurveIdentityOrientation = CurveIdentityOrientation;
const f32* const MarrowCurveIdentityScaleShear = CurveIdentityScaleShear;
const f32* const MarrowCurveIdentityScale = CurveIdentityScale;
const f32* const MarrowCurveIdentityShear = CurveIdentityShear;
