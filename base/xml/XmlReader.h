#pragma once
// Reads XML into XmlDocuments: fast mode with RapidXml (in place, for the big
// localisation tables), slow mode with TinyXML (rows and columns known).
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
    // Slow mode over a text that stays the caller's. Never null.
    virtual XmlDocument* Read(const char* text);

    // Reports a slow-mode parse error; prints nothing in this build.
    static void PrintParseError(const TiXmlDocument* document);

private:
    TiXmlDocument* document = nullptr;  // of the last slow read; owned by its XmlDocument
};
