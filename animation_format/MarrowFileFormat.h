#pragma once
// The container of a Marrow file: magic record, header, section records,
// pointer fix-up and mixed-marshalling records. Every container field is a
// 32-bit word in the writer's byte order; in memory they are kept in this
// platform's order once read.
#include "platform/os/OSTypes.h"

namespace marrow {

struct mrw_file_magic_value {
    u32 MagicValue[4];  // the bytes as stored; tells pointer size and byte order
    u32 HeaderSize;     // magic record + header + section array, in the file's order
    u32 HeaderFormat;   // 0
    u32 Reserved[2];
};
static_assert(sizeof(mrw_file_magic_value) == 32);

struct mrw_reference {
    u32 SectionIndex;
    u32 Offset;
};

struct mrw_file_header {
    u32 Version;
    u32 TotalSize;
    u32 CRC;
    u32 SectionArrayOffset;  // from the start of the header
    u32 SectionArrayCount;
    mrw_reference RootObjectTypeDefinition;
    mrw_reference RootObject;
    u32 TypeTag;
    u32 ExtraTags[4];
    u32 StringDatabaseCRC;
    u32 Reserved[3];
};
static_assert(sizeof(mrw_file_header) == 72);

struct mrw_section {
    u32 Compression;  // 0 stored, 1 Kompa0, 2 Kompa1
    u32 DataOffset;
    u32 DataSize;
    u32 ExpandedSize;
    u32 Alignment;
    u32 Start16Bit;
    u32 Start8Bit;
    u32 PointerFixupArrayOffset;
    u32 PointerFixupArrayCount;
    u32 MarshallFixupArrayOffset;
    u32 MarshallFixupArrayCount;
};
static_assert(sizeof(mrw_section) == 44);

struct mrw_pointer_fixup {
    u32 FromOffset;  // pointer slot inside this section's expanded data
    mrw_reference To;
};
static_assert(sizeof(mrw_pointer_fixup) == 12);

struct mrw_mixed_marshalling_fixup {
    u32 Count;
    u32 Offset;          // first object inside this section's expanded data
    mrw_reference Type;  // type definition of the objects
};
static_assert(sizeof(mrw_mixed_marshalling_fixup) == 16);

enum compression_type : u32 {
    NoCompression = 0,
    Kompa0Compression = 1,
    Kompa1Compression = 2,
    OnePastLastCompressionType = 3,
};

enum standard_section_index : s32 {
    StandardMainSection = 0,
    StandardRigidVertexSection = 1,
    StandardRigidIndexSection = 2,
    StandardDeformableVertexSection = 3,
    StandardDeformableIndexSection = 4,
    StandardTextureSection = 5,
    StandardDiscardableSection = 6,
    StandardUnloadedSection = 7,
    StandardSectionCount = 8,
};

constexpr u32 CurrentMarrowFileVersion = 7;
constexpr u32 CurrentHeaderSectionArrayOffset = sizeof(mrw_file_header);
constexpr u32 MarrowThisPlatformTypeTag = 0x80000032;

// Known magic records (the words after the magic are 0). This platform is
// 64-bit little-endian.
extern const mrw_file_magic_value MRWFileMV_Old;
extern const mrw_file_magic_value MRWFileMV_32Bit_LittleEndian;
extern const mrw_file_magic_value MRWFileMV_32Bit_BigEndian;
extern const mrw_file_magic_value MRWFileMV_64Bit_LittleEndian;
extern const mrw_file_magic_value MRWFileMV_64Bit_BigEndian;
extern const mrw_file_magic_value& MRWFileMV_ThisPlatform;

bool IsMarrowFile(const mrw_file_magic_value* MagicValue, u32* TotalHeaderSize, bool* IsByteReversed,
                  bool* IsPointerSizeDifferent);
bool GetMagicValueProperties(const mrw_file_magic_value* MagicValue, s32* PointerSize, bool* IsByteReversed);
void GetThisPlatformProperties(s32* PointerSize, bool* IsByteReversed);
bool GetMagicValueForPlatform(s32 PointerSize, bool IsByteReversed, mrw_file_magic_value* MagicValue);
bool DoesMagicValueMatch(const mrw_file_magic_value& A, const mrw_file_magic_value& B, bool* IsByteReversed);
void NormalizeMagicValue(mrw_file_magic_value* MagicValue);

const char* GetStandardSectionName(s32 SectionIndex);
mrw_section* GetMRWSectionArray(mrw_file_header* Header);
const mrw_section* GetMRWSectionArray(const mrw_file_header* Header);

// Raw format operations: they trust their records. The file reader checks
// every record against the loaded sections before it calls them.
void* DecodeMRWReference(void* const* Sections, const mrw_reference& Reference);
void MRWFixUp(u32 Count, const mrw_pointer_fixup* FixupArray, void* const* Sections, void* SectionData);
void MRWMarshall(u32 Count, const mrw_mixed_marshalling_fixup* FixupArray, void* const* Sections, void* SectionData);
// Byte-reverses the 32-bit words of [0, Start16Bit) and the 16-bit units of
// [Start16Bit, Start8Bit); both bounds are clipped to ExpandedSize.
void ReverseSection(u32 Start16Bit, u32 Start8Bit, u32 ExpandedSize, void* Data);

// Byte-reverses every 32-bit word of Data (a trailing partial word too).
void Reverse32Words(void* Data, u32 Bytes, bool IncludePartialWord);

}  // namespace marrow
