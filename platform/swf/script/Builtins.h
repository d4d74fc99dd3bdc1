#pragma once
// The built-in functions of the global object, numbered for native function
// objects (ScriptObject::builtin).
namespace swf::script {

enum Builtin : int {
    BuiltinNone,
    BuiltinObject,
    BuiltinArray,
    BuiltinObjectToString,
    BuiltinObjectValueOf,
    BuiltinHasOwnProperty,
    BuiltinArrayPush,
    BuiltinArrayPop,
    BuiltinArrayJoin,
    BuiltinArraySlice,
    BuiltinArraySplice,
    BuiltinArraySort,
    BuiltinArrayToString,
    BuiltinCharAt,
    BuiltinIndexOf,
    BuiltinSubstr,
    BuiltinSplit,
    BuiltinToUpperCase,
    BuiltinToLowerCase,
    BuiltinFloor,
    BuiltinRound,
    BuiltinAbs,
    BuiltinMin,
    BuiltinMax,
    BuiltinRandom,
    BuiltinGetTimer,
    BuiltinSetInterval,
    BuiltinClearInterval,
    BuiltinPlay,
    BuiltinStop,
    BuiltinGotoAndPlay,
    BuiltinGotoAndStop,
    BuiltinNextFrame,
    BuiltinPrevFrame,
    BuiltinAttachMovie,
    BuiltinCreateEmptyMovieClip,
    BuiltinRemoveMovieClip,
    BuiltinLoadMovie,
    BuiltinUnloadMovie,
    BuiltinHitTest,
    BuiltinKeyAddListener,
    BuiltinKeyRemoveListener,
    BuiltinKeyGetCode,
    BuiltinKeyIsDown,
    BuiltinMouseAddListener,
    BuiltinMouseRemoveListener,
    BuiltinNativeMethod,  // a middleware method (FI_SetClientNativeObjFunction)
    BuiltinNativeClass,   // a middleware class (FI_RegisterNativeObject)
    // The middleware's objects of the player (VeskBridge.cpp); the event
    // natives carry their event's serial in boundSerial.
    BuiltinExtendedEvents,  // marks the global ExtendedEvents object: reading a missing member adds the event
    BuiltinEventAddListener,
    BuiltinEventRemoveListener,
    BuiltinVeskTween,
    BuiltinVeskTweenDeprecated,
    BuiltinTweenToString,
    BuiltinTweenValueOf,
    BuiltinLocalizerGetText,
};

}  // namespace swf::script

namespace swf::script {

// The clip property of that member name ("_x" is 0 ... "_veskDPSId" 24), or -1.
int ClipPropertyIndex(const char* name);

}  // namespace swf::script
