#pragma once
// The memory of RapidXml documents: the pool's blocks (64 KB, or a string's
// size) come through TryAlloc, and only while the calling thread's default
// heap keeps its reserve beside them (ScratchArena::DefaultHeapHasRoom). A
// block refused ends the parse with the parser's own "out of memory" error,
// which callers catch as any parse error; the document's clear (or its end)
// gives every block back. A file's tree can so never end the program.
#include <cstddef>

#include <rapidxml.hpp>

class RapidPool {
public:
    // Before the document's first parse (the pool must be empty).
    static void Install(rapidxml::xml_document<char>& document) { document.set_allocator(&Allocate, &Release); }

    static void* Allocate(std::size_t size);  // throws rapidxml::parse_error when refused
    static void Release(void* block);
};
