#include "base/xml/XmlReader.h"

#include <tinyxml.h>

#include "base/files/File.h"
#include "base/files/FileBuffer.h"
#include "base/xml/XmlDocument.h"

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
    document->Parse(text != nullptr ? text : "", nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) PrintParseError(document);
    return new XmlDocument(document);
}
