#pragma once
// Types of the SWF player core that the middleware names. The core defines
// them (platform/swf); here they are only declared, so the middleware holds
// pointers and references and never looks inside.

struct PC_Object;     // one core instance (what FI_CreatePlayer returns)
class ScriptThread;   // a movie clip's timeline
struct FI_ReturnString;
struct FI_GradientDescriptor;
struct FI_URLStreamInfo;

// 0 and 1 are the render callbacks.
enum FI_MovieElementCallbackType : int;
// The clip properties the tweener sets.
enum FI_PropertyId : int;
