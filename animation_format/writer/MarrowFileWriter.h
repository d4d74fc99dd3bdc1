#pragma once
// Writes a tree of objects (in this platform's layout, described by type
// definitions) as a Marrow file of any pointer size and byte order: objects
// go to sections and regions by marshalling class, every pointer becomes a
// fix-up, objects of mixed class get marshalling records, and the header,
// CRC and magic value follow the chosen row.
#include <functional>
#include <string>
#include <vector>

#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowFileFormat.h"

namespace marrow {

enum class file_byte_order { Little, Big };

enum class stored_block_kind { Object, PointerArray, String, TypeDefinition };

// What the section chooser is asked about: one stored block.
struct stored_block_query {
    stored_block_kind Kind;
    const data_type_definition* Type;  // object or element type; the definition itself for TypeDefinition
    const void* Source;
    u32 Count;
    u32 ReferrerSection;  // section of the block that first pointed here (0 for the root)
};

struct section_compression_result {
    u32 Compression = NoCompression;
    std::vector<u8> StoredBytes;
};

struct file_writer_options {
    s32 PointerSize = 64;  // 32 or 64
    file_byte_order ByteOrder = file_byte_order::Little;
    bool OldMagic = false;  // the old magic value (32-bit files only)
    u32 Version = CurrentMarrowFileVersion;
    u32 TypeTag = MarrowThisPlatformTypeTag;
    u32 SectionCount = 1;         // raised to the highest section used + 1
    u32 SectionAlignment = 0;     // 0: the pointer size in bytes
    u32 DiskAlignment = 4;        // alignment of every array in the file
    u32 SectionArrayOffset = sizeof(mrw_file_header);  // below 72: an older, shorter header
    u32 ExtraTags[4] = {0, 0, 0, 0};
    u32 StringDatabaseCRC = 0;
    // Section of every stored block; default: the referrer's section.
    std::function<u32(const stored_block_query&)> SectionFor;
    // Turns a section's expanded bytes into stored bytes; default: stored as is.
    std::function<bool(u32 SectionIndex, const std::vector<u8>& Expanded, u32 Start16Bit, u32 Start8Bit,
                       section_compression_result* Result)>
        CompressSection;
};

// A CompressSection hook that stores every non-empty section with our Kompa0
// or Kompa1 encoder (Compression 1 or 2) in the given byte order; 0 keeps the
// sections stored as they are.
std::function<bool(u32 SectionIndex, const std::vector<u8>& Expanded, u32 Start16Bit, u32 Start8Bit,
                   section_compression_result* Result)>
KompaSectionCompressor(u32 Compression, file_byte_order ByteOrder);

// Writes the tree at Root. False, with a one-line reason, for a tree the
// writer cannot describe (unknown member types, typeless references, ...).
bool WriteMarrowFile(const variant& Root, const file_writer_options& Options, std::vector<u8>* Result,
                     std::string* Error);

// The CRC of a finished file image as the header stores it (section array
// as stored, then every byte from HeaderSize to the end).
u32 ComputeMarrowFileCRC(const u8* File, std::size_t Size, u32 HeaderSize, u32 SectionArrayFileOffset,
                         u32 SectionCount);

}  // namespace marrow
