#pragma once
// Resolves code addresses to symbol names for stack traces.

class SymbolHandler {
public:
    // Writes the symbol's name into buffer (bounded by size), or
    // "symbol not found." when the host cannot name it; returns true.
    static bool GetProcessSymbolName(void* address, char* buffer, unsigned size);
    // Writes the source file name, "filename not found." here (no line
    // tables are read); line becomes 0; returns true.
    static bool GetProcessSymbolInfo(void* address, char* buffer, unsigned size, unsigned& line);
};
