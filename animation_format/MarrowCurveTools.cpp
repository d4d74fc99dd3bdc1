/*
 * Keeps one registered table of curve tools and forwards the exported curve building and editing
 * functions to it. SetCurveTools first hands the table's four per-format operations to
 * SetCurveToolSlots and then publishes the table pointer. An export fetches that pointer once and
 * calls through it, or logs and returns 0 or null when nothing is registered.
 */
#include "animation_format/MarrowCurveTools.h"

#include <atomic>

#include "platform/marrow/MarrowLog.h"

namespace marrow {

namespace {

// Stored with release and loaded with acquire, so a thread that sees a table here also sees the
// slots filled before it was published.
std::atomic<const curve_tools*> registered{nullptr};

// Logs under the operation's name before returning null, so callers only have to choose their
// failure value.
const curve_tools* Tools(const char* Operation) {
    const curve_tools* tools = registered.load(std::memory_order_acquire);
    if (tools == nullptr) {
        MarrowLogError(NotImplementedLogMessage, "%s: no curve tools are registered", Operation);
    }
    return tools;
}

}  // namespace

void SetCurveTools(const curve_tools* Tools) {
    if (Tools) {
        SetCurveToolSlots(Tools->SetAllKnotValues, Tools->AggrCurveData, Tools->CopyCurve, Tools->ScaleOffsetSwizzle);
    } else {
        SetCurveToolSlots(nullptr, nullptr, nullptr, nullptr);
    }
    // Published last: a reader that finds the table through this pointer must not meet slots still
    // unfilled.
    registered.store(Tools, std::memory_order_release);
}

const curve_tools* GetCurveTools() { return registered.load(std::memory_order_acquire); }

}  // namespace marrow

s32 MarrowGetResultingDaK32fC32fCurveSize(const marrow::curve2* Source) {
    const marrow::curve_tools* tools = marrow::Tools("GetResultingDaK32fC32fCurveSize");
    return tools ? tools->GetResultingDaK32fC32fCurveSize(Source) : 0;
}

marrow::curve2* MarrowCurveConvertToDaK32fC32fInPlace(const marrow::curve2* Source, const f32* IdentityVector,
                                                      s32 IdentityDimension, void* Memory) {
    const marrow::curve_tools* tools = marrow::Tools("CurveConvertToDaK32fC32fInPlace");
    return tools ? tools->ConvertToDaK32fC32fInPlace(Source, IdentityVector, IdentityDimension, Memory) : nullptr;
}

marrow::curve2* MarrowCurveConvertToDaK32fC32f(const marrow::curve2* Source, const f32* IdentityVector,
                                               s32 IdentityDimension) {
    const marrow::curve_tools* tools = marrow::Tools("CurveConvertToDaK32fC32f");
    return tools ? tools->ConvertToDaK32fC32f(Source, IdentityVector, IdentityDimension) : nullptr;
}

s32 MarrowCurveSetAllKnotValues(marrow::curve2* Curve, s32 KnotCount, s32 Dimension, const f32* KnotValues,
                                const f32* ControlValues) {
    // Goes straight to the registered tool and not through the slot of Curve's format row.
    const marrow::curve_tools* tools = marrow::Tools("CurveSetAllKnotValues");
    return tools ? tools->SetAllKnotValues(Curve, KnotCount, Dimension, KnotValues, ControlValues) : 0;
}

s32 MarrowCurveScaleOffsetSwizzle(marrow::curve2* Curve, s32 Dimension, const s32* Swizzles, const f32* Scales,
                                  const f32* Offsets) {
    const marrow::curve_tools* tools = marrow::Tools("CurveScaleOffsetSwizzle");
    return tools ? tools->ScaleOffsetSwizzle(Curve, Dimension, Swizzles, Scales, Offsets) : 0;
}
