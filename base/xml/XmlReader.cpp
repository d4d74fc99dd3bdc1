#include "base/xml/XmlReader.h"

#include <cstring>
#include <vector>

#include <tinyxml.h>

#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlNesting.h"

void XmlReader::PrintParseError(const TiXmlDocument*) {}

XmlDocument* XmlReader::Read(File* file, bool fast) {
    const u32 length = file != nullptr ? file->Length() : 0;
    const u64 aligned = (u64(length) + 31u) & ~u64(31);
    char* buffer = aligned + 1 <= 0xFFFFFFFFull ? reinterpret_cast<char*>(AllocFileBuffer(u32(aligned + 1))) : nullptr;
    if (buffer == nullptr) return fast ? new XmlDocument(static_cast<char*>(nullptr)) : Read("");
    u32 got = length > 0 ? file->Read(buffer, u32(aligned)) : 0;
    buffer[got < length ? got : length] = 0;
    if (fast) return new XmlDocument(buffer, &FreeFileBuffer);
    XmlDocument* result = Read(buffer);
    FreeFileBuffer(buffer);
    return result;
}

XmlDocument* XmlReader::Read(const char* text) {
    document = new TiXmlDocument();
    document->SetTabSize(2);
    if (text == nullptr || !XmlNesting::WithinDepth(text)) {
        document->Parse("", nullptr, TIXML_DEFAULT_ENCODING);  // the empty document's error
    } else {
        // TinyXML steps over a UTF-8 sequence by its lead byte: zeros after the end.
        const std::vector<char> padded = XmlNesting::Padded(text, std::strlen(text));
        document->Parse(padded.data(), nullptr, TIXML_DEFAULT_ENCODING);
    }
    if (document->Error()) PrintParseError(document);
    return new XmlDocument(document);
}
