#pragma once
// The content tool's own work on the host's memory. halctool is built like
// the program: every allocation goes through the console's heaps (a 24 MB
// default heap, ...), so that its readers refuse and fail as the game does.
// What only a host tool does (packing an archive, writing a model image or
// an animation file from a description, encoding a texture or a sound) is
// not bound by those heaps: while a HostMemory lives, the calling thread's
// requests go to the heap type kType, which the C library serves (a
// callback entry of the heap table, registered on first use). Such blocks
// are freed like any other, inside the scope or after it: memory that no
// heap owns is the C library's. Requests of other threads are not moved.
#include "base/memory/MemoryHint.h"

class HostMemory {
public:
    // Beside the program's types (0 default, 1 MEM2, 2 temporary, 4 UI, 5 sound).
    static constexpr unsigned kType = 8;

    HostMemory();
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;

    // The same as a scope entered and left by call-backs (a recording host's
    // own work): Enter pushes the calling thread's hint, Leave pops it.
    static void Enter();
    static void Leave();

private:
    // The heap table's entry for kType: kType, or 0 when the table is full.
    static unsigned Register();

    MemoryHint hint;
};
