#pragma once
// Node reader over a ".bml" image held whole in memory.
//
// The image is distrusted: construction checks the whole node stream once
// (every node and payload lies inside the file, every tag is defined before
// use, section ends match their begins, every section is closed) and remembers
// where each section ends. A file that fails the check is invalid: nothing of
// it is used and every lookup fails. Scans over a valid image can therefore
// never leave it, and skipping a child section is one jump.
//
// What the reader builds (the file's image, the node index of 16 bytes a node,
// the sections and the names) is taken only where the calling thread's default
// heap keeps its reserve beside it: a file the heap cannot spare now is
// refused (invalid, WasRefusedForRoom) and never ends the program.
#include <vector>

#include "base/files/MemoryInputStream.h"
#include "base/serialization/NameTags.h"
#include "base/serialization/SerializationID.h"

class File;

class BinXmlReader {
public:
    struct bxNode {
        u8 id;
        u16 tag;
    };
    // Names longer than this cannot be held and never match a lookup; string
    // payloads are cut to it.
    static constexpr u32 kMaxNameLength = 255;

    // Reads the whole file (the file stays the caller's).
    explicit BinXmlReader(File* file);
    virtual ~BinXmlReader();
    BinXmlReader(const BinXmlReader&) = delete;
    BinXmlReader& operator=(const BinXmlReader&) = delete;

    bool IsValid() const { return valid; }
    // True when the file was refused only because the heap could not spare
    // what reading it takes beside its reserve (not for what it holds).
    bool WasRefusedForRoom() const { return refusedForRoom; }
    // Reads a node header; false when no whole header is left.
    bool InitNode(bxNode& node);
    // Skips the payload of the node whose header was just read; false when
    // it would pass the end.
    bool SkipToEndOfNode(const bxNode& node);
    bool GetNameTagId(const char* name, u16& tag) const { return nameTags.GetId(name, tag); }
    const NameTags& GetNameTags() const { return nameTags; }

    u32 Tell() const { return stream->Tell(); }
    void Seek(u32 position) { stream->SetCurrentPosition(position); }
    u32 GetLength() const { return length; }
    const u8* GetImage() const { return image; }
    InputStream& GetStream() { return *stream; }
    // Offset after the end node of the section whose content starts at
    // contentStart; 0 when no section starts there.
    u32 GetSectionEnd(u32 contentStart) const;
    // The header offset of the first node (id, tag) lying directly in the
    // section whose content starts at sectionStart (4: the top level) at or
    // after `from`, else the first one before it; false when there is none.
    // This is the result of a forward scan from `from` that wraps round to the
    // section's start, without walking the nodes in between.
    bool FindInSection(u32 sectionStart, u8 id, u16 tag, u32 from, u32& header) const;

protected:
    // Builds the name list and checks the stream (see above); false when the
    // file is malformed.
    bool ExtractNameTags();
    // Counts the nodes the index holds, the sections and the names (with
    // their bytes); false when a node or payload runs past the end.
    struct Counts {
        u32 indexed = 0;
        u32 begins = 0;
        u32 names = 0;
        u64 nameBytes = 0;
    };
    bool CountNodes(Counts& counts) const;

    NameTags nameTags;
    u8* image;
    u32 length;
    MemoryInputStream* stream;
    std::vector<u16> sectionTags;

private:
    struct SectionSpan {
        u32 contentStart;
        u32 end;
    };
    std::vector<SectionSpan> sections;  // in stream order
    // Every node but definitions and section ends, sorted by (section, id,
    // tag) and then by offset.
    struct IndexEntry {
        u64 key;
        u32 header;
        bool operator<(const IndexEntry& other) const {
            return key != other.key ? key < other.key : header < other.header;
        }
    };
    static u64 IndexKey(u32 sectionStart, u8 id, u16 tag) { return (u64(sectionStart) << 24) | (u64(id) << 16) | tag; }
    std::vector<IndexEntry> index;
    bool valid;
    bool refusedForRoom = false;
};
