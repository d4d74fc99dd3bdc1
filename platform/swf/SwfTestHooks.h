#pragma once
// Hooks for tests and tools that drive the core through a host: find a clip's
// timeline by its target path, send the traces of instances made from now on
// to a sink (LoadMovie creates and ticks the core before it returns), and
// make the core report an error at its next play step, property write or
// extended event.
#include <string>
#include <vector>

#include "platform/swf/FI.h"

// "a.b.c", "/a/b/c" or "_root.a" below the root timeline; "" or "_root" is
// the root. Null when no placed clip has that path.
ScriptThread* SwfTest_FindClip(PC_Object* handle, const char* path);

// Every instance created after this call traces to sink (null: none).
void SwfTest_SetTraceSink(void (*sink)(void* user, const char* text), void* user);

// The instance reports core error K through its error call-out at the next
// play step, property write or extended event (once).
void SwfTest_InjectError(PC_Object* handle, int error);

// The core's side: reports a pending injected error of player, if any.
void SwfTest_ReportInjectedError(PlatformPlayer* player);
// The trace sink for new instances.
void SwfTest_ApplyTraceSink(PlatformPlayer* player);

// The own member names of a script object (an ASObject's core object), in the
// order they were first set; an array's elements are not members. Empty for
// null. The caller holds the player's lock or runs the only thread.
std::vector<std::string> SwfTest_ListMembers(const void* object);
