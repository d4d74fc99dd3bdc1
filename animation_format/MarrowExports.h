/*
 * Declares the flat function interface for reading, fixing up, querying and freeing Marrow files
 * and for converting their data trees. A whole-file read returns a finished marrow_file. A partial
 * read returns only the header and file record; the caller then loads sections, applies phase 1 to
 * them, applies phase 2 if the file's byte order differs, and checks the tree. The marrow_file
 * carries the state between these calls and MarrowFreeFile ends its life. The tree functions take
 * untyped objects, so the type definition passed beside each object must describe its real layout.
 */
#pragma once
// The exported functions: each is the marrow:: operation of the same name
// without the prefix; booleans come back as int32 0 or 1.
#include "animation_format/MarrowCompressor.h"
#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowFileFormat.h"
#include "animation_format/MarrowTreeCheck.h"
#include "animation_format/MarrowTreeConversion.h"

// Reading and freeing.
marrow_file* MarrowReadEntireFile(const char* FileName);
marrow_file* MarrowReadEntireFileFromMemory(s32 MemorySize, const void* Memory);
// The reader remains the caller's: it is closed neither on success nor on failure.
marrow_file* MarrowReadEntireFileFromReader(marrow_file_reader* Reader);
// Until the sections that hold the two roots are read, the data tree of this file resolves to
// null.
marrow_file* MarrowReadPartialFileFromReader(marrow_file_reader* Reader);
// A section that is already loaded is left alone and gives 1 with a warning. An empty section
// whose bounds are consistent also gives 1, though its block stays null.
s32 MarrowReadFileSection(marrow_file_reader* Reader, marrow_file* File, s32 SectionIndex);
// Memory becomes the section's block but is not freed with it, so it must outlive the section's
// use and the pointers fixed up into it.
s32 MarrowReadFileSectionInPlace(marrow_file_reader* Reader, marrow_file* File, s32 SectionIndex, void* Memory);
// An array allocated by the call is the caller's to release. A section without records sets *Array
// to null and gives 1.
s32 MarrowLoadFixupArray(marrow_file_reader* Reader, const marrow::mrw_section* Section, s32 FileIsByteReversed,
                         marrow::mrw_pointer_fixup** Array);
// Returns nothing, so a refused record shows only in the log, and then no pointer of the section
// has been written. Load the target sections first: a target that is not loaded is written as
// null.
void MarrowFixupFileSectionPhase1(marrow_file* File, s32 SectionIndex, const marrow::mrw_pointer_fixup* PointerFixups);
// Does nothing for a file already in this platform's byte order. For others, run phase 1 first on
// the sections that hold the type definitions, because the definitions are followed through their
// pointers.
void MarrowFixupFileSectionPhase2(marrow_file* File, s32 SectionIndex, const marrow::mrw_pointer_fixup* PointerFixups,
                                  const marrow::mrw_mixed_marshalling_fixup* MarshallFixups);
// Pointers from other sections into the freed block are not cleared and must not be followed
// afterwards.
void MarrowFreeFileSection(marrow_file* File, s32 SectionIndex);
void MarrowFreeAllFileSections(marrow_file* File);
// Also releases a tree that MarrowGetFileInfo converted, so the result of that call ends with the
// file.
void MarrowFreeFile(marrow_file* File);
// Gives -1 when Address lies in no loaded section. The address just past a section's last byte
// does not count as inside it.
s32 MarrowGetFileSectionOfLoadedObject(const marrow_file* File, const void* Address);
// Both fields of Result become null before anything is looked up, so a failed lookup leaves no
// stale pointer in them.
void MarrowGetDataTreeFromFile(const marrow_file* File, marrow::variant* Result);
u32 MarrowGetFileTypeTag(const marrow_file* File);
// With a matching type tag the result points into a loaded section. Otherwise the tree is
// converted and kept in the file, so later calls return the same pointer.
marrow_file_info* MarrowGetFileInfo(marrow_file* File);
// The loaded tree lies inside the loaded sections (see CheckFileTree): for
// binders that load sections themselves.
s32 MarrowCheckFileTree(const marrow_file* File);
s32 MarrowGetCompressedBytesPaddingSize(s32 Compression);
s32 MarrowDecompressData(s32 Compression, s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                         s32 Stop16Bit, s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes);
s32 MarrowDecompressDataChunk(s32 Compression, s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                              s32 DecompressedBytesSize, void* DecompressedBytes);
s32 MarrowGetKompa1DecompressBufferPaddingSize();
// One Kompa1 chunk.
s32 MarrowKompa1Decompress(s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                           s32 DecompressedBytesSize, void* DecompressedBytes);

// Container format.
const char* MarrowGetStandardSectionName(s32 SectionIndex);
// TotalHeaderSize comes back in this platform's byte order, whatever the order of the file.
s32 MarrowIsMarrowFile(const marrow::mrw_file_magic_value* MagicValue, u32* TotalHeaderSize, s32* IsByteReversed,
                       s32* IsPointerSizeDifferent);
marrow::mrw_section* MarrowGetMRWSectionArray(marrow::mrw_file_header* Header);
// Calling it again with the same bounds restores the original bytes.
void MarrowReverseSection(u32 Start16Bit, u32 Start8Bit, u32 ExpandedSize, void* Data);
void MarrowMRWFixUp(u32 Count, const marrow::mrw_pointer_fixup* FixupArray, void* const* Sections,
                    void* SectionData);
void MarrowMRWMarshall(u32 Count, const marrow::mrw_mixed_marshalling_fixup* FixupArray, void* const* Sections,
                       void* SectionData);
// A null entry in Sections decodes to null whatever the offset. SectionIndex is used as a direct
// index, so it must lie within Sections.
void* MarrowDecodeMRWReference(void* const* Sections, const marrow::mrw_reference* Reference);
// PointerSize counts bits, 32 or 64; another value finds no record and gives 0.
s32 MarrowGetMagicValueForPlatform(s32 PointerSize, s32 IsByteReversed, marrow::mrw_file_magic_value* MagicValue);
void MarrowGetThisPlatformProperties(s32* PointerSize, s32* IsByteReversed);
s32 MarrowGetMagicValueProperties(const marrow::mrw_file_magic_value* MagicValue, s32* PointerSize,
                                  s32* IsByteReversed);

// Readers.
s32 MarrowInitializeFileReader(marrow::close_file_reader_callback* CloseFileReaderCallback,
                               marrow::read_at_most_callback* ReadAtMostCallback,
                               marrow::get_reader_size_callback* GetReaderSizeCallback, marrow_file_reader* Reader);
marrow_file_reader* MarrowCreatePlatformFileReader(const char* FileName);
marrow::open_file_reader_callback* MarrowGetDefaultFileReaderOpenCallback();
// One process-wide setting, used by MarrowReadEntireFile; with null set, that function cannot open
// files.
void MarrowSetDefaultFileReaderOpenCallback(marrow::open_file_reader_callback* OpenFileReaderCallback);
const char* MarrowGetTemporaryDirectory();

// Data type definitions.
s32 MarrowGetMemberUnitSize(const marrow_data_type_definition* Member);
s32 MarrowGetMemberTypeSize(const marrow_data_type_definition* Member);
s32 MarrowGetTotalObjectSize(const marrow_data_type_definition* Type);
s32 MarrowGetTotalTypeSize(const marrow_data_type_definition* Type);
const char* MarrowGetMemberTypeName(s32 MemberType);
const char* MarrowGetMemberCTypeName(s32 MemberType);
s32 MarrowMemberHasPointers(const marrow_data_type_definition* Member);
s32 MarrowTypeHasPointers(const marrow_data_type_definition* Type);
u32 MarrowGetMemberMarshalling(const marrow_data_type_definition* Member);
u32 MarrowGetObjectMarshalling(const marrow_data_type_definition* Type);
s32 MarrowIsMixedMarshalling(u32 Marshalling);
s32 MarrowMakeEmptyDataTypeMember(const marrow_data_type_definition* Member, void* Storage);
s32 MarrowMakeEmptyDataTypeObject(const marrow_data_type_definition* Type, void* Storage);
s32 MarrowGetMemberArrayWidth(const marrow_data_type_definition* Member);
s32 MarrowDataTypesAreEqual(const marrow_data_type_definition* A, const marrow_data_type_definition* B);
s32 MarrowDataTypesAreEqualWithNames(const marrow_data_type_definition* A, const marrow_data_type_definition* B);
s32 MarrowDataTypesAreEqualWithNameCallback(const marrow_data_type_definition* A, const marrow_data_type_definition* B,
                                            marrow::name_compare_callback* Compare);
const marrow_data_type_definition* MarrowDataTypeBeginsWith(const marrow_data_type_definition* Type,
                                                            const marrow_data_type_definition* Prefix);
void MarrowReverseTypeArray(const marrow_data_type_definition* Type, s32 Count, void* Data);

// Tree conversion and raw-image rebasing. The rebasing exports take the
// image's size, against which every stored offset is checked.
s32 MarrowFindMatchingMember(const marrow_data_type_definition* Type, const void* Object, const char* Name,
                             marrow::variant* Result);
void MarrowConvertSingleObject(const marrow_data_type_definition* SourceType, const void* SourceObject,
                               const marrow_data_type_definition* DestType, void* DestObject);
void MarrowMergeSingleObject(const marrow_data_type_definition* SourceType, const void* SourceObject,
                             const marrow_data_type_definition* DestType, void* DestObject);
s32 MarrowRemoveMember(marrow_data_type_definition* Type, void* Object, const char* MemberName);
void* MarrowConvertTree(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                        const marrow_data_type_definition* DestType);
s32 MarrowGetConvertedTreeSize(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                               const marrow_data_type_definition* DestType);
void* MarrowConvertTreeInPlace(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                               const marrow_data_type_definition* DestType, void* Memory);
s32 MarrowRebasePointers(const marrow_data_type_definition* Type, void* Image, std::size_t ImageSize,
                         std::uintptr_t Offset, s32 RebaseStrings);
s32 MarrowRebasePointersStringCallback(const marrow_data_type_definition* Type, void* Image, std::size_t ImageSize,
                                       std::uintptr_t Offset, marrow::string_rebase_callback* Callback,
                                       void* UserData);
