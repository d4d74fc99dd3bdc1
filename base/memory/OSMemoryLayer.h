#pragma once
// Claims both memory-bank arenas once (low bound moved to the high bound) and
// remembers where they are.
#include "platform/os/OSTypes.h"

class OSMemoryLayer {
public:
    static void Init();
    static void Exit() {}
    static void* GetMEM1Base() { return mem1Base; }
    static u32 GetMEM1Size() { return mem1Size; }
    static void* GetMEM2Base() { return mem2Base; }
    static u32 GetMEM2Size() { return mem2Size; }

private:
    static void* mem1Base;
    static u32 mem1Size;
    static void* mem2Base;
    static u32 mem2Size;
};
