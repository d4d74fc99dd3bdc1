#pragma once
// Reads XML into XmlDocuments: fast mode with RapidXml (in place, for the big
// localisation tables), slow mode with TinyXML (rows and columns known).
#include <cstddef>

class File;
class TiXmlDocument;
class XmlDocument;

class XmlReader {
public:
    XmlReader() = default;
    virtual ~XmlReader() = default;

    // Reads the whole file (one read of whole 32-byte blocks) and parses it.
    // Never null. In both modes a text that nests elements deeper than
    // XmlNesting::kMaxDepth (256) is refused unparsed: an empty document
    // with an error.
    virtual XmlDocument* Read(File* file, bool fast);
    // Slow mode over a text that stays the caller's. Never null. A text whose
    // tree the calling thread's default heap cannot hold beside its reserve
    // (ScratchArena) is refused as the empty document's error.
    virtual XmlDocument* Read(const char* text);
    // True when the last read was refused for want of room (its text's buffer
    // or its tree not to be had beside the default heap's reserve): callers
    // tell that apart from a damaged file in their messages.
    bool WasRefusedForRoom() const { return refusedForRoom; }

    // Reports a slow-mode parse error; prints nothing in this build.
    static void PrintParseError(const TiXmlDocument* document);

private:
    // TinyXML's parse of length bytes of text (null: the empty document's error).
    XmlDocument* Parse(const char* text, std::size_t length);

    TiXmlDocument* document = nullptr;  // of the last slow read; owned by its XmlDocument
    bool refusedForRoom = false;
};
