/*
 * Turns keys (knot times plus control values) into stored curve records of a requested format,
 * allocating them from the tree builder. Build is the checked entry: it validates the keys,
 * converts them for the format and then creates the record, while Identity, Constant, Keyframes
 * and Raw write their simple forms without checks. Quantised formats put the knots first and the
 * controls after them in one integer array, with scales and offsets beside it to restore the
 * values. Some formats also drop data that can be rebuilt, such as one quaternion component or the
 * positions across a line. Failures are reported before anything is allocated.
 */
#include "animation_format/writer/MarrowCurveBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marrow {

namespace {

// Quantises values into [0, Max] against an offset and a scale.
struct quantizer {
    // A stored step n stands for Offset + n * Scale. A Scale of zero means that all values were
    // equal, and Offset alone restores them.
    f32 Scale = 0.0f;
    f32 Offset = 0.0f;

    // Spreads the range over Max steps, so Minimum becomes 0 and Maximum becomes Max. From 1 to
    // 3.55 with Max 255, a step is about 0.01.
    static quantizer Fit(f32 Minimum, f32 Maximum, u32 Max) {
        quantizer q;
        q.Offset = Minimum;
        q.Scale = Maximum > Minimum ? (Maximum - Minimum) / f32(Max) : 0.0f;
        return q;
    }
    // Rounds to the nearest step; with the range 1 to 3.55 and Max 255, the value 2 becomes 100.
    // The clamp comes before the cast, because converting a negative or too large floating value
    // to u32 is undefined.
    u32 Encode(f32 Value, u32 Max) const {
        if (Scale == 0.0f) {
            return 0;
        }
        f64 steps = std::round(f64(Value - Offset) / f64(Scale));
        return u32(std::clamp(steps, 0.0, f64(Max)));
    }
};

// An empty list gives 0 for both, which leads to a zero scale.
void MinMax(const std::vector<f32>& Values, f32* Minimum, f32* Maximum) {
    *Minimum = Values.empty() ? 0.0f : *std::min_element(Values.begin(), Values.end());
    *Maximum = Values.empty() ? 0.0f : *std::max_element(Values.begin(), Values.end());
}

// The knot scale for quantised knots; Truncated drops the lower half of
// the float (the stored form), which only lowers the scale.
f32 KnotScaleFor(const std::vector<f32>& Knots, u32 Max, bool Truncated, u16* Trunc) {
    f32 last = Knots.empty() ? 0.0f : std::max(Knots.back(), 0.0f);
    f32 scale = last > 0.0f ? f32(Max) / last : 1.0f;
    if (Truncated) {
        u32 bits;
        std::memcpy(&bits, &scale, sizeof bits);
        *Trunc = u16(bits >> 16);
        // Continues with the value a reader will restore. Quantising with the full scale instead
        // would shift all the knots in time.
        scale = KnotScaleFromTrunc(*Trunc);
    }
    return scale;
}

// Appends to Out, which lets the controls follow in the same array. Times before 0 clamp to 0, and
// knots closer than a step can end up equal. At a scale of 32640, 0.25 s becomes 8160.
void QuantizeKnots(const std::vector<f32>& Knots, f32 Scale, u32 Max, std::vector<u32>* Out) {
    for (f32 t : Knots) {
        Out->push_back(u32(std::clamp(std::round(f64(t) * f64(Scale)), 0.0, f64(Max))));
    }
}

// Returns false in every case, so a check can report and leave in one statement. Error may be null
// if the caller doesn't want the reason.
bool Fail(std::string* Error, const char* Reason) {
    if (Error) {
        *Error = Reason;
    }
    return false;
}

// Gives the number of components a format is tied to. 0 means no fixed number, and also covers
// unknown formats, which Build turns away later in its switch.
s32 FixedDimensionOf(s32 Format) {
    switch (Format) {
        case CurveFormatD3Constant32f:
        case CurveFormatD3K16uC16u:
        case CurveFormatD3K8uC8u:
        case CurveFormatD3I1K32fC32f:
        case CurveFormatD3I1K16uC16u:
        case CurveFormatD3I1K8uC8u:
            return 3;
        case CurveFormatD4Constant32f:
        case CurveFormatD4nK16uC15u:
        case CurveFormatD4nK8uC7u:
            return 4;
        case CurveFormatD9I1K16uC16u:
        case CurveFormatD9I3K16uC16u:
        case CurveFormatD9I1K8uC8u:
        case CurveFormatD9I3K8uC8u:
            return 9;
        default:
            return 0;
    }
}

}  // namespace

// Allocates the record, fills the header shared by the curve types and makes Curve point at it. T
// must be the struct that Type describes, as nothing here checks it. The caller fills in the
// remaining fields.
template <typename T>
T* curve_builder::NewData(const data_type_definition* Type, s32 Format, s32 Degree, curve2* Curve) {
    auto* data = static_cast<T*>(Builder.New(Type));
    data->CurveDataHeader.Format = u8(Format);
    data->CurveDataHeader.Degree = u8(Degree);
    Curve->CurveData.Type = Type;
    Curve->CurveData.Object = data;
    return data;
}

// An empty list becomes a null pointer, to go with a count of zero in the record.
f32* curve_builder::NewFloats(const std::vector<f32>& Values) {
    if (Values.empty()) {
        return nullptr;
    }
    auto* out = static_cast<f32*>(Builder.New(Real32Type, s32(Values.size())));
    std::memcpy(out, Values.data(), sizeof(f32) * Values.size());
    return out;
}

// Narrows the values to the 16-bit or 8-bit element type, chosen by the size of Value. The cast
// would silently cut off high bits, so the values must already have been clamped to the range.
template <typename Value>
Value* curve_builder::NewValues(const std::vector<u32>& Values) {
    if (Values.empty()) {
        return nullptr;
    }
    auto* out = static_cast<Value*>(Builder.New(sizeof(Value) == 2 ? UInt16Type : UInt8Type, s32(Values.size())));
    for (std::size_t i = 0; i < Values.size(); ++i) {
        out[i] = Value(Values[i]);
    }
    return out;
}

// Stores just the number of components, with no knots or controls.
curve2 curve_builder::Identity(s32 Dimension) {
    curve2 curve{};
    NewData<curve_data_da_identity>(CurveDataDaIdentityType, CurveFormatDaIdentity, 0, &curve)->Dimension =
        s16(Dimension);
    return curve;
}

// Three or four values go to the compact records with their controls inside; any other number goes
// to the general record with a separate array. The number of values thus decides the format of the
// result.
curve2 curve_builder::Constant(const std::vector<f32>& Values) {
    curve2 curve{};
    if (Values.size() == 3) {
        auto* data =
            NewData<curve_data_d3_constant32f>(CurveDataD3Constant32fType, CurveFormatD3Constant32f, 0, &curve);
        std::memcpy(data->Controls, Values.data(), sizeof data->Controls);
    } else if (Values.size() == 4) {
        auto* data =
            NewData<curve_data_d4_constant32f>(CurveDataD4Constant32fType, CurveFormatD4Constant32f, 0, &curve);
        std::memcpy(data->Controls, Values.data(), sizeof data->Controls);
    } else {
        auto* data =
            NewData<curve_data_da_constant32f>(CurveDataDaConstant32fType, CurveFormatDaConstant32f, 0, &curve);
        data->ControlCount = s32(Values.size());
        data->Controls = NewFloats(Values);
    }
    return curve;
}

// The controls lie key after key. ControlCount counts floats, not keys: 11 quaternion keys make
// 44.
curve2 curve_builder::Keyframes(s32 Dimension, const std::vector<f32>& Controls) {
    curve2 curve{};
    auto* data = NewData<curve_data_da_keyframes32f>(CurveDataDaKeyframes32fType, CurveFormatDaKeyframes32f, 0, &curve);
    data->Dimension = s16(Dimension);
    data->ControlCount = s32(Controls.size());
    data->Controls = NewFloats(Controls);
    return curve;
}

// Keeps knots and controls as full floats in two arrays, so nothing is lost. As with keyframes,
// ControlCount counts floats: nine quaternion keys have 9 knots and 36 controls.
curve2 curve_builder::Raw(const curve_keys& Keys) {
    curve2 curve{};
    auto* data = NewData<curve_data_da_k32f_c32f>(CurveDataDaK32fC32fType, CurveFormatDaK32fC32f, Keys.Degree, &curve);
    data->KnotCount = s32(Keys.Knots.size());
    data->Knots = NewFloats(Keys.Knots);
    data->ControlCount = s32(Keys.Controls.size());
    data->Controls = NewFloats(Keys.Controls);
    return curve;
}

// Returns false with a reason in Error if the keys don't suit the format. Curve is assigned only
// on success, so a failed call leaves the caller's curve as it was.
bool curve_builder::Build(s32 Format, const curve_keys& Keys, curve2* Curve, std::string* Error) {
    const s32 d = Keys.Dimension;
    // Must come first, as the next check divides by the dimension.
    if (d <= 0) {
        return Fail(Error, "the keys have no dimension");
    }
    if (Keys.Controls.size() % std::size_t(d) != 0 || Keys.Controls.empty()) {
        return Fail(Error, "the controls are not a whole number of keys");
    }
    // Later code reads fixed positions, such as component 8 of a 9-component key, and relies on
    // this check to stay within the key.
    const s32 fixed = FixedDimensionOf(Format);
    if (fixed != 0 && fixed != d) {
        return Fail(Error, "the format has another dimension");
    }
    const s32 keyCount = s32(Keys.Controls.size() / std::size_t(d));
    // Constants, identities and keyframes store no times, so their keys may come without knots.
    const bool knotted = Format != CurveFormatDaKeyframes32f && Format != CurveFormatDaIdentity &&
                         Format != CurveFormatDaConstant32f && Format != CurveFormatD3Constant32f &&
                         Format != CurveFormatD4Constant32f;
    if (knotted && s32(Keys.Knots.size()) != keyCount) {
        return Fail(Error, "one knot time per key is needed");
    }
    // Equal times are allowed. The order matters because KnotScaleFor takes the last knot as the
    // largest.
    if (knotted && !std::is_sorted(Keys.Knots.begin(), Keys.Knots.end())) {
        return Fail(Error, "knot times must ascend");
    }
    if (Keys.Degree < 0 || Keys.Degree > 3) {
        return Fail(Error, "the degree must be 0 to 3");
    }
    // The controls are stored key after key: with three components, component 1 of key 2 is at
    // index 7.
    auto control = [&](s32 Key, s32 Component) { return Keys.Controls[std::size_t(Key) * d + Component]; };

    curve2 curve{};
    switch (Format) {
        case CurveFormatDaKeyframes32f:
            curve = Keyframes(d, Keys.Controls);
            break;
        case CurveFormatDaK32fC32f:
            curve = Raw(Keys);
            break;
        case CurveFormatDaIdentity:
            curve = Identity(d);
            break;
        case CurveFormatDaConstant32f: {
            // Doesn't go through Constant, which would pick another format for three or four
            // values. Only the first key is stored.
            auto* data =
                NewData<curve_data_da_constant32f>(CurveDataDaConstant32fType, CurveFormatDaConstant32f, 0, &curve);
            data->ControlCount = d;
            data->Controls = NewFloats(std::vector<f32>(Keys.Controls.begin(), Keys.Controls.begin() + d));
            break;
        }
        case CurveFormatD3Constant32f:
        case CurveFormatD4Constant32f:
            // The dimension check above ensures 3 or 4 values here, so Constant picks the very
            // format asked for. Keys after the first are dropped.
            curve = Constant(std::vector<f32>(Keys.Controls.begin(), Keys.Controls.begin() + d));
            break;
        case CurveFormatDaK16uC16u:
        case CurveFormatDaK8uC8u: {
            const bool wide = Format == CurveFormatDaK16uC16u;
            const u32 max = wide ? 65535 : 255;
            u16 trunc = 0;
            // Takes the truncated scale, since the record keeps only its upper 16 bits.
            const f32 knotScale = KnotScaleFor(Keys.Knots, max, true, &trunc);
            std::vector<u32> values;
            QuantizeKnots(Keys.Knots, knotScale, max, &values);
            // All scales come first, then all offsets: with four components, entries 0 to 3 are
            // scales and 4 to 7 are offsets.
            std::vector<f32> scaleOffsets(static_cast<std::size_t>(2 * d));
            std::vector<quantizer> quantizers(static_cast<std::size_t>(d));
            // Each component gets a range of its own, so a small movement in one isn't coarsened
            // by a large one in another.
            for (s32 j = 0; j < d; ++j) {
                std::vector<f32> component;
                for (s32 k = 0; k < keyCount; ++k) {
                    component.push_back(control(k, j));
                }
                f32 lo, hi;
                MinMax(component, &lo, &hi);
                quantizers[j] = quantizer::Fit(lo, hi, max);
                scaleOffsets[j] = quantizers[j].Scale;
                scaleOffsets[d + j] = quantizers[j].Offset;
            }
            // Controls follow the knots key by key. Nine keys of four components give 9 + 36 = 45
            // values, and KnotControlCount counts them all.
            for (s32 k = 0; k < keyCount; ++k) {
                for (s32 j = 0; j < d; ++j) {
                    values.push_back(quantizers[j].Encode(control(k, j), max));
                }
            }
            if (wide) {
                auto* data = NewData<curve_data_da_k16u_c16u>(CurveDataDaK16uC16uType, Format, Keys.Degree, &curve);
                data->OneOverKnotScaleTrunc = trunc;
                data->ControlScaleOffsetCount = 2 * d;
                data->ControlScaleOffsets = NewFloats(scaleOffsets);
                data->KnotControlCount = s32(values.size());
                data->KnotsControls = NewValues<u16>(values);
            } else {
                auto* data = NewData<curve_data_da_k8u_c8u>(CurveDataDaK8uC8uType, Format, Keys.Degree, &curve);
                data->OneOverKnotScaleTrunc = trunc;
                data->ControlScaleOffsetCount = 2 * d;
                data->ControlScaleOffsets = NewFloats(scaleOffsets);
                data->KnotControlCount = s32(values.size());
                data->KnotsControls = NewValues<u8>(values);
            }
            break;
        }
        case CurveFormatD4nK16uC15u:
        case CurveFormatD4nK8uC7u: {
            const bool wide = Format == CurveFormatD4nK16uC15u;
            const u32 knotMax = wide ? 65535 : 255;
            // One bit less than the element holds: the top bit of each stored component is kept
            // free for the flags set below.
            const u32 max = wide ? 32767 : 127;
            const u32 flag = wide ? 0x8000 : 0x80;
            const f32 unit = wide ? 1.0f / 32767.0f : 1.0f / 127.0f;
            // This record has room for the full float, so the scale isn't truncated and a positive
            // last knot lands on knotMax.
            const f32 knotScale = KnotScaleFor(Keys.Knots, knotMax, false, nullptr);
            std::vector<u32> values;
            QuantizeKnots(Keys.Knots, knotScale, knotMax, &values);
            // Unit quaternions, and the component each key rebuilds.
            std::vector<f32> q(Keys.Controls);
            std::vector<s32> rebuilt(static_cast<std::size_t>(keyCount));
            // Starts as an inverted range that the first stored value replaces. The component a
            // key drops is left out, so it can't widen a range needlessly.
            f32 lo[4] = {1, 1, 1, 1}, hi[4] = {-1, -1, -1, -1};
            for (s32 k = 0; k < keyCount; ++k) {
                f32* key = &q[std::size_t(k) * 4];
                f32 length = std::sqrt(key[0] * key[0] + key[1] * key[1] + key[2] * key[2] + key[3] * key[3]);
                // Checked before the division, and before any record is allocated.
                if (length == 0.0f) {
                    return Fail(Error, "a quaternion key has zero length");
                }
                // Finds the component with the largest magnitude, which is left out and rebuilt
                // from the unit length. On a tie the lower index stays. r never runs ahead of c,
                // so both sides of the comparison are already normalised.
                s32 r = 0;
                for (s32 c = 0; c < 4; ++c) {
                    key[c] /= length;
                    if (std::fabs(key[c]) > std::fabs(key[r])) {
                        r = c;
                    }
                }
                rebuilt[k] = r;
                for (s32 c = 0; c < 4; ++c) {
                    if (c != r) {
                        lo[c] = std::min(lo[c], key[c]);
                        hi[c] = std::max(hi[c], key[c]);
                    }
                }
            }
            // Per component, the table entry with the finest step that covers its range.
            u16 entries = 0;
            f32 scale[4], offset[4];
            for (s32 c = 0; c < 4; ++c) {
                // Entry 0 is the fallback and isn't itself tested against the range; another entry
                // wins only if it covers the range with a smaller step.
                s32 best = 0;
                for (s32 e = 0; e < 16; ++e) {
                    const quaternion_scale_offset& entry = QuaternionCurveScaleOffsetTable[e];
                    // Scale may be negative, so either end of the entry's range can be the lower
                    // one.
                    f32 a = entry.Offset, b = entry.Offset + entry.Scale;
                    if (std::min(a, b) <= lo[c] && std::max(a, b) >= hi[c] &&
                        std::fabs(entry.Scale) < std::fabs(QuaternionCurveScaleOffsetTable[best].Scale)) {
                        best = e;
                    }
                }
                // Four bits per component, the first in the lowest: entry 5 for component 2 adds
                // 0x500.
                entries = u16(entries | (best << (4 * c)));
                // The table gives the width of the whole range. Multiplied by unit it becomes the
                // width of a step, so that step max reaches the far end.
                scale[c] = QuaternionCurveScaleOffsetTable[best].Scale * unit;
                offset[c] = QuaternionCurveScaleOffsetTable[best].Offset;
            }
            for (s32 k = 0; k < keyCount; ++k) {
                const f32* key = &q[std::size_t(k) * 4];
                const s32 r = rebuilt[k];
                u32 c[3];
                for (s32 v = 0; v < 3; ++v) {
                    // The three stored components follow the dropped one in a circle: for r = 1
                    // they are 2, 3 and 0. A reader needs r to put them back in place.
                    const s32 component = (r + 1 + v) & 3;
                    f64 steps = std::round(f64(key[component] - offset[component]) / f64(scale[component]));
                    c[v] = u32(std::clamp(steps, 0.0, f64(max)));
                }
                // The unit length gives only the size of the dropped component, so its sign has to
                // be stored. The other two flags hold r in binary: r = 2 sets just the one in
                // c[1], r = 3 sets both.
                if (key[r] < 0.0f) {
                    c[0] |= flag;
                }
                if (r & 2) {
                    c[1] |= flag;
                }
                if (r & 1) {
                    c[2] |= flag;
                }
                // Three values per key follow the knots, so nine keys make 9 + 27 = 36 values.
                values.insert(values.end(), {c[0], c[1], c[2]});
            }
            if (wide) {
                auto* data = NewData<curve_data_d4n_k16u_c15u>(CurveDataD4nK16uC15uType, Format, Keys.Degree, &curve);
                data->ScaleOffsetTableEntries = entries;
                data->OneOverKnotScale = knotScale;
                data->KnotControlCount = s32(values.size());
                data->KnotsControls = NewValues<u16>(values);
            } else {
                auto* data = NewData<curve_data_d4n_k8u_c7u>(CurveDataD4nK8uC7uType, Format, Keys.Degree, &curve);
                data->ScaleOffsetTableEntries = entries;
                data->OneOverKnotScale = knotScale;
                data->KnotControlCount = s32(values.size());
                data->KnotsControls = NewValues<u8>(values);
            }
            break;
        }
        case CurveFormatD3K16uC16u:
        case CurveFormatD3K8uC8u:
        case CurveFormatD9I3K16uC16u:
        case CurveFormatD9I3K8uC8u:
        case CurveFormatD9I1K16uC16u:
        case CurveFormatD9I1K8uC8u:
        case CurveFormatD3I1K16uC16u:
        case CurveFormatD3I1K8uC8u:
        case CurveFormatD3I1K32fC32f: {
            const bool wide = Format == CurveFormatD3K16uC16u || Format == CurveFormatD9I3K16uC16u ||
                              Format == CurveFormatD9I1K16uC16u || Format == CurveFormatD3I1K16uC16u;
            const bool floats = Format == CurveFormatD3I1K32fC32f;
            const u32 max = wide ? 65535 : 255;
            // The stored values per key before quantisation, and their scales and offsets.
            s32 per = 3;
            std::vector<std::vector<f32>> components;
            f32 scales[3] = {0, 0, 0}, offsets[3] = {0, 0, 0};
            if (Format == CurveFormatD3K16uC16u || Format == CurveFormatD3K8uC8u) {
                components.resize(3);
                for (s32 k = 0; k < keyCount; ++k) {
                    for (s32 j = 0; j < 3; ++j) {
                        components[j].push_back(control(k, j));
                    }
                }
            } else if (Format == CurveFormatD9I3K16uC16u || Format == CurveFormatD9I3K8uC8u) {
                components.resize(3);
                for (s32 k = 0; k < keyCount; ++k) {
                    for (s32 j = 0; j < 3; ++j) {
                        // Takes the diagonal of the 3x3 matrix, components 0, 4 and 8. The other
                        // six are not stored, so the keys should hold pure scales along the axes.
                        components[j].push_back(control(k, 4 * j));
                    }
                }
            } else if (Format == CurveFormatD9I1K16uC16u || Format == CurveFormatD9I1K8uC8u) {
                per = 1;
                components.resize(1);
                for (s32 k = 0; k < keyCount; ++k) {
                    // One number stands for the whole diagonal, read from component 0. Keys with
                    // unequal diagonal values or with shear lose the difference.
                    components[0].push_back(control(k, 0));
                }
            } else {
                // D3I1: each key is the first key plus v times one direction.
                per = 1;
                components.resize(1);
                // The direction is the step from the first key to the one farthest from it. Keys
                // from (1, 1.6, 3) to (-1, 1.6, 2) give (-2, 0, -1).
                f32 direction[3] = {0, 0, 0};
                f32 farthest = 0.0f;
                for (s32 k = 1; k < keyCount; ++k) {
                    f32 delta[3] = {control(k, 0) - control(0, 0), control(k, 1) - control(0, 1),
                                    control(k, 2) - control(0, 2)};
                    // The squared length, which is enough to compare distances and is the divisor
                    // needed below.
                    f32 length = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
                    if (length > farthest) {
                        farthest = length;
                        std::copy(delta, delta + 3, direction);
                    }
                }
                for (s32 k = 0; k < keyCount; ++k) {
                    f32 v = 0.0f;
                    // Projects the key onto the direction: the first key gets 0 and the farthest
                    // 1, while keys on the opposite side are negative. With direction (-2, 0, -1),
                    // a step of (-0.4, 0, -0.2) gives (0.8 + 0.2) / 5 = 0.2. If all keys are equal
                    // there is no direction, and v stays 0.
                    if (farthest > 0.0f) {
                        for (s32 j = 0; j < 3; ++j) {
                            v += (control(k, j) - control(0, j)) * direction[j];
                        }
                        v /= farthest;
                    }
                    components[0].push_back(v);
                }
                // These restore a key as offset + v * scale. They serve the float format as they
                // stand, while the quantised ones adjust them below.
                for (s32 j = 0; j < 3; ++j) {
                    scales[j] = direction[j];
                    offsets[j] = control(0, j);
                }
            }
            std::vector<quantizer> quantizers(components.size());
            for (std::size_t j = 0; j < components.size(); ++j) {
                f32 lo, hi;
                MinMax(components[j], &lo, &hi);
                quantizers[j] = quantizer::Fit(lo, hi, max);
            }
            if (Format == CurveFormatD3K16uC16u || Format == CurveFormatD3K8uC8u || Format == CurveFormatD9I3K16uC16u ||
                Format == CurveFormatD9I3K8uC8u) {
                for (s32 j = 0; j < 3; ++j) {
                    scales[j] = quantizers[j].Scale;
                    offsets[j] = quantizers[j].Offset;
                }
            } else if (!floats && per == 1 && FixedDimensionOf(Format) == 3) {
                // D3I1 quantised: fold v's scale and offset into the direction.
                const quantizer& q = quantizers[0];
                for (s32 j = 0; j < 3; ++j) {
                    // The offset must be updated first, as it needs the direction before scaling.
                    // From first + direction * (Offset + n * Scale) come the stored offset first +
                    // direction * Offset and the stored scale direction * Scale.
                    offsets[j] += scales[j] * q.Offset;
                    scales[j] *= q.Scale;
                }
            }
            u16 trunc = 0;
            std::vector<f32> knotFloats;
            std::vector<u32> values;
            // The float format also keeps knots and values in one array, the knots first, so its
            // count is twice the number of keys.
            if (floats) {
                knotFloats = Keys.Knots;
                for (s32 k = 0; k < keyCount; ++k) {
                    knotFloats.push_back(components[0][std::size_t(k)]);
                }
            } else {
                const f32 knotScale = KnotScaleFor(Keys.Knots, max, true, &trunc);
                QuantizeKnots(Keys.Knots, knotScale, max, &values);
                // The values of a key stay together after the knots: three per key in the D3 and
                // D9I3 formats, one in the others.
                for (s32 k = 0; k < keyCount; ++k) {
                    for (s32 j = 0; j < per; ++j) {
                        values.push_back(quantizers[j].Encode(components[j][std::size_t(k)], max));
                    }
                }
            }
            // The definition comes from the table because several formats share one struct below.
            // The struct settles where the fields lie, and Type and the header tell the formats
            // apart.
            const data_type_definition* type = CurveTypeTable[Format].Definition;
            if (Format == CurveFormatD9I1K16uC16u || Format == CurveFormatD9I1K8uC8u) {
                // Generic, so that one body fills both widths. The record and its array are
                // created as two arguments, in an order C++ leaves open, which is fine as neither
                // needs the other.
                auto fill = [&](auto* data, auto* array) {
                    data->OneOverKnotScaleTrunc = trunc;
                    data->ControlScale = quantizers[0].Scale;
                    data->ControlOffset = quantizers[0].Offset;
                    data->KnotControlCount = s32(values.size());
                    data->KnotsControls = array;
                };
                if (wide) {
                    fill(NewData<curve_data_d9i1_k16u_c16u>(type, Format, Keys.Degree, &curve), NewValues<u16>(values));
                } else {
                    fill(NewData<curve_data_d9i1_k8u_c8u>(type, Format, Keys.Degree, &curve), NewValues<u8>(values));
                }
            } else {
                // The count is passed in, as the values lie in knotFloats for the float format and
                // in values for the quantised ones.
                auto fill = [&](auto* data, auto* array, s32 count) {
                    data->OneOverKnotScaleTrunc = trunc;
                    std::copy(scales, scales + 3, data->ControlScales);
                    std::copy(offsets, offsets + 3, data->ControlOffsets);
                    data->KnotControlCount = count;
                    data->KnotsControls = array;
                };
                if (floats) {
                    fill(NewData<curve_data_d3i1_k32f_c32f>(type, Format, Keys.Degree, &curve), NewFloats(knotFloats),
                         s32(knotFloats.size()));
                } else if (wide) {
                    fill(NewData<curve_data_d3_k16u_c16u>(type, Format, Keys.Degree, &curve), NewValues<u16>(values),
                         s32(values.size()));
                } else {
                    fill(NewData<curve_data_d3_k8u_c8u>(type, Format, Keys.Degree, &curve), NewValues<u8>(values),
                         s32(values.size()));
                }
            }
            break;
        }
        default:
            // Also reached by formats that passed the checks above, since FixedDimensionOf doesn't
            // tell an unknown format from one of free dimension.
            return Fail(Error, "unknown curve format");
    }
    *Curve = curve;
    return true;
}

}  // namespace marrow
