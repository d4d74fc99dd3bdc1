#pragma once
// Copy and fill used wherever the framework copies or clears memory. MemCopy
// handles overlapping ranges in either direction.
void MemCopy(void* dst, const void* src, unsigned long n);
void* MemSet(void* dst, int value, unsigned long n);
