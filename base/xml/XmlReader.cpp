#include "base/xml/XmlReader.h"

#include <cstring>
#include <vector>

#include <tinyxml.h>

#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/memory/ScratchArena.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlNesting.h"

namespace {

// A scratch arena's most: 4 MB and 64 bytes per byte of text (what the
// default heap can spare bounds it first).
constexpr u64 kScratchBase = 4ull << 20;
constexpr u64 kScratchPerByte = 64;

}  // namespace

void XmlReader::PrintParseError(const TiXmlDocument*) {}

XmlDocument* XmlReader::Read(File* file, bool fast) {
    const u32 length = file != nullptr ? file->Length() : 0;
    const u64 aligned = (u64(length) + 31u) & ~u64(31);
    char* buffer = aligned + 1 <= 0xFFFFFFFFull ? reinterpret_cast<char*>(AllocFileBuffer(u32(aligned + 1))) : nullptr;
    if (buffer == nullptr) {
        XmlDocument* empty = fast ? new XmlDocument(static_cast<char*>(nullptr)) : Read("");
        refusedForRoom = true;
        return empty;
    }
    refusedForRoom = false;
    u32 got = length > 0 ? file->Read(buffer, u32(aligned)) : 0;
    buffer[got < length ? got : length] = 0;
    if (fast) return new XmlDocument(buffer, &FreeFileBuffer);
    XmlDocument* result = Read(buffer);
    FreeFileBuffer(buffer);
    return result;
}

XmlDocument* XmlReader::Read(const char* text) {
    refusedForRoom = false;
    if (text == nullptr || !XmlNesting::WithinDepth(text)) return Parse(nullptr, 0);
    const std::size_t length = std::strlen(text);
    // TinyXML makes its nodes the ordinary way, where a request that fails
    // ends the program: the tree is built once on a scratch arena first.
    // A text whose tree (with its padded copy) the default heap cannot spare
    // is read as the empty document's error, and what that parse made goes
    // whole with the arena; one that fits is built again where it stays.
    bool refused = false;
    u64 peak = 0;
    {
        ScratchArena arena(kScratchBase + kScratchPerByte * (u64(length) + XmlNesting::kPadding));
        if (arena.IsOpen()) {
            refused = !arena.Run([&] { delete Parse(text, length); });
            peak = arena.PeakBytes();
        } else {
            peak = length;  // no room even for an arena: the text's copy at least
        }
    }
    // Room for the tree once more, where it stays.
    refused = refused || !ScratchArena::DefaultHeapHasRoom(peak);
    refusedForRoom = refused;
    return refused ? Parse(nullptr, 0) : Parse(text, length);
}

XmlDocument* XmlReader::Parse(const char* text, std::size_t length) {
    document = new TiXmlDocument();
    document->SetTabSize(2);
    if (text == nullptr) {
        document->Parse("", nullptr, TIXML_DEFAULT_ENCODING);  // the empty document's error
    } else {
        // TinyXML steps over a UTF-8 sequence by its lead byte: zeros after the end.
        const std::vector<char> padded = XmlNesting::Padded(text, length);
        document->Parse(padded.data(), nullptr, TIXML_DEFAULT_ENCODING);
    }
    if (document->Error()) PrintParseError(document);
    return new XmlDocument(document);
}
