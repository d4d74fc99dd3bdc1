/*
 * Offers the marrow namespace's functions as global ones with a Marrow prefix, and keeps no state
 * of its own. A call goes straight to its namesake, and the wrapper adapts only what differs
 * between the two signatures: integer flags become bool by a test against zero, bool answers
 * return as 1 or 0, and some pointers are dereferenced into references. Bool outputs land in a
 * local first and are then copied to the caller's integer. Null is tested here just for a section,
 * a reference and those integer flag outputs; other pointers are passed on or dereferenced as they
 * come.
 */
#include "animation_format/MarrowExports.h"

#include "animation_format/MarrowKompa1.h"

using namespace marrow;

// The three whole-file reads differ in where the bytes come from: a file name, a memory block with
// its size, or a reader the caller supplies.
marrow_file* MarrowReadEntireFile(const char* FileName) { return ReadEntireFile(FileName); }
marrow_file* MarrowReadEntireFileFromMemory(s32 MemorySize, const void* Memory) {
    return ReadEntireFileFromMemory(MemorySize, Memory);
}
marrow_file* MarrowReadEntireFileFromReader(marrow_file_reader* Reader) { return ReadEntireFileFromReader(Reader); }
// Keep the reader at hand if sections are to be read singly afterwards, because
// MarrowReadFileSection takes it again beside the file.
marrow_file* MarrowReadPartialFileFromReader(marrow_file_reader* Reader) { return ReadPartialFileFromReader(Reader); }
s32 MarrowReadFileSection(marrow_file_reader* Reader, marrow_file* File, s32 SectionIndex) {
    return ReadFileSection(Reader, File, SectionIndex);
}
// Memory arrives without a size, so the caller has to know beforehand that the block can hold the
// section.
s32 MarrowReadFileSectionInPlace(marrow_file_reader* Reader, marrow_file* File, s32 SectionIndex, void* Memory) {
    return ReadFileSectionInPlace(Reader, File, SectionIndex, Memory);
}
s32 MarrowLoadFixupArray(marrow_file_reader* Reader, const mrw_section* Section, s32 FileIsByteReversed,
                         mrw_pointer_fixup** Array) {
    // LoadFixupArray takes the section by reference, so null must be stopped before the
    // dereference below. The answer is then 0 and *Array keeps its former value, so a caller
    // should set it beforehand if it reads it afterwards.
    if (!Section) {
        return 0;
    }
    return LoadFixupArray(Reader, *Section, FileIsByteReversed != 0, Array);
}
// Nothing in this layer records which phase has run on a section, so the order of the two phases
// rests with the caller. This one takes the pointer fix-ups alone; phase 2 takes them again
// together with the marshalling fix-ups.
void MarrowFixupFileSectionPhase1(marrow_file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixups) {
    FixupFileSectionPhase1(File, SectionIndex, PointerFixups);
}
void MarrowFixupFileSectionPhase2(marrow_file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixups,
                                  const mrw_mixed_marshalling_fixup* MarshallFixups) {
    FixupFileSectionPhase2(File, SectionIndex, PointerFixups, MarshallFixups);
}
void MarrowFreeFileSection(marrow_file* File, s32 SectionIndex) { FreeFileSection(File, SectionIndex); }
void MarrowFreeAllFileSections(marrow_file* File) { FreeAllFileSections(File); }
void MarrowFreeFile(marrow_file* File) { FreeFile(File); }
s32 MarrowGetFileSectionOfLoadedObject(const marrow_file* File, const void* Address) {
    return GetFileSectionOfLoadedObject(File, Address);
}
void MarrowGetDataTreeFromFile(const marrow_file* File, variant* Result) { GetDataTreeFromFile(File, Result); }
u32 MarrowGetFileTypeTag(const marrow_file* File) { return GetFileTypeTag(File); }
marrow_file_info* MarrowGetFileInfo(marrow_file* File) { return GetFileInfo(File); }
s32 MarrowCheckFileTree(const marrow_file* File) { return CheckFileTree(File) ? 1 : 0; }
s32 MarrowGetCompressedBytesPaddingSize(s32 Compression) { return GetCompressedBytesPaddingSize(Compression); }
// The two stop values sit between the compressed and the decompressed pair of arguments. They are
// plain s32 like their neighbours, so the compiler will not notice a swapped order;
// MarrowDecompressDataChunk has the same list without them.
s32 MarrowDecompressData(s32 Compression, s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                         s32 Stop16Bit, s32 Stop8Bit, s32 DecompressedBytesSize, void* DecompressedBytes) {
    return DecompressData(Compression, FileIsByteReversed != 0, CompressedBytesSize, CompressedBytes, Stop16Bit,
                          Stop8Bit, DecompressedBytesSize, DecompressedBytes);
}
s32 MarrowDecompressDataChunk(s32 Compression, s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                              s32 DecompressedBytesSize, void* DecompressedBytes) {
    return DecompressDataChunk(Compression, FileIsByteReversed != 0, CompressedBytesSize, CompressedBytes,
                               DecompressedBytesSize, DecompressedBytes);
}
s32 MarrowGetKompa1DecompressBufferPaddingSize() { return GetKompa1DecompressBufferPaddingSize(); }
s32 MarrowKompa1Decompress(s32 FileIsByteReversed, s32 CompressedBytesSize, void* CompressedBytes,
                           s32 DecompressedBytesSize, void* DecompressedBytes) {
    return Kompa1Decompress(FileIsByteReversed != 0, CompressedBytesSize, CompressedBytes, DecompressedBytesSize,
                            DecompressedBytes);
}

const char* MarrowGetStandardSectionName(s32 SectionIndex) { return GetStandardSectionName(SectionIndex); }
s32 MarrowIsMarrowFile(const mrw_file_magic_value* MagicValue, u32* TotalHeaderSize, s32* IsByteReversed,
                       s32* IsPointerSizeDifferent) {
    // IsMarrowFile writes bool, while callers hold s32. Passing their address on would set only
    // part of the integer, so the flags go through locals.
    bool reversed = false;
    bool different = false;
    bool result = IsMarrowFile(MagicValue, TotalHeaderSize, &reversed, &different);
    // The flags are copied only on a match, so after an answer of 0 the caller's integers are
    // unchanged. Either pointer may be null if that flag is not wanted. TotalHeaderSize bypasses
    // this test and goes straight to IsMarrowFile.
    if (result && IsByteReversed) {
        *IsByteReversed = reversed;
    }
    if (result && IsPointerSizeDifferent) {
        *IsPointerSizeDifferent = different;
    }
    return result;
}
mrw_section* MarrowGetMRWSectionArray(mrw_file_header* Header) { return GetMRWSectionArray(Header); }
void MarrowReverseSection(u32 Start16Bit, u32 Start8Bit, u32 ExpandedSize, void* Data) {
    ReverseSection(Start16Bit, Start8Bit, ExpandedSize, Data);
}
void MarrowMRWFixUp(u32 Count, const mrw_pointer_fixup* FixupArray, void* const* Sections, void* SectionData) {
    MRWFixUp(Count, FixupArray, Sections, SectionData);
}
void MarrowMRWMarshall(u32 Count, const mrw_mixed_marshalling_fixup* FixupArray, void* const* Sections,
                       void* SectionData) {
    MRWMarshall(Count, FixupArray, Sections, SectionData);
}
void* MarrowDecodeMRWReference(void* const* Sections, const mrw_reference* Reference) {
    // A null reference decodes to null here, before the dereference; Sections is not looked at in
    // that case.
    return Reference ? DecodeMRWReference(Sections, *Reference) : nullptr;
}
s32 MarrowGetMagicValueForPlatform(s32 PointerSize, s32 IsByteReversed, mrw_file_magic_value* MagicValue) {
    return GetMagicValueForPlatform(PointerSize, IsByteReversed != 0, MagicValue);
}
void MarrowGetThisPlatformProperties(s32* PointerSize, s32* IsByteReversed) {
    bool reversed = false;
    GetThisPlatformProperties(PointerSize, &reversed);
    // There is no result to depend on, so the flag is stored whenever the caller gave a place for
    // it. PointerSize is handed on unchecked.
    if (IsByteReversed) {
        *IsByteReversed = reversed;
    }
}
s32 MarrowGetMagicValueProperties(const mrw_file_magic_value* MagicValue, s32* PointerSize, s32* IsByteReversed) {
    bool reversed = false;
    bool result = GetMagicValueProperties(MagicValue, PointerSize, &reversed);
    // As in MarrowIsMarrowFile, a failed call leaves the caller's flag as it was.
    if (result && IsByteReversed) {
        *IsByteReversed = reversed;
    }
    return result;
}

s32 MarrowInitializeFileReader(close_file_reader_callback* CloseFileReaderCallback,
                               read_at_most_callback* ReadAtMostCallback,
                               get_reader_size_callback* GetReaderSizeCallback, marrow_file_reader* Reader) {
    return InitializeFileReader(CloseFileReaderCallback, ReadAtMostCallback, GetReaderSizeCallback, Reader);
}
marrow_file_reader* MarrowCreatePlatformFileReader(const char* FileName) { return CreatePlatformFileReader(FileName); }
open_file_reader_callback* MarrowGetDefaultFileReaderOpenCallback() { return GetDefaultFileReaderOpenCallback(); }
void MarrowSetDefaultFileReaderOpenCallback(open_file_reader_callback* OpenFileReaderCallback) {
    SetDefaultFileReaderOpenCallback(OpenFileReaderCallback);
}
const char* MarrowGetTemporaryDirectory() { return GetTemporaryDirectory(); }

// Functions on a single member dereference the record pointer, so it must not be null. Functions
// on a whole type pass the pointer on, and it has to lead to an array closed by an EndMember
// record.
s32 MarrowGetMemberUnitSize(const marrow_data_type_definition* Member) { return GetMemberUnitSize(*Member); }
s32 MarrowGetMemberTypeSize(const marrow_data_type_definition* Member) { return GetMemberTypeSize(*Member); }
s32 MarrowGetTotalObjectSize(const marrow_data_type_definition* Type) { return GetTotalObjectSize(Type); }
s32 MarrowGetTotalTypeSize(const marrow_data_type_definition* Type) { return GetTotalTypeSize(Type); }
const char* MarrowGetMemberTypeName(s32 MemberType) { return GetMemberTypeName(MemberType); }
const char* MarrowGetMemberCTypeName(s32 MemberType) { return GetMemberCTypeName(MemberType); }
s32 MarrowMemberHasPointers(const marrow_data_type_definition* Member) { return MemberHasPointers(*Member); }
s32 MarrowTypeHasPointers(const marrow_data_type_definition* Type) { return TypeHasPointers(Type); }
u32 MarrowGetMemberMarshalling(const marrow_data_type_definition* Member) { return GetMemberMarshalling(*Member); }
// The answer is a bit set of marshalling_type values: 16-bit and 32-bit units together give 2 | 4
// = 6. It is in the form MarrowIsMixedMarshalling takes.
u32 MarrowGetObjectMarshalling(const marrow_data_type_definition* Type) { return GetObjectMarshalling(Type); }
s32 MarrowIsMixedMarshalling(u32 Marshalling) { return IsMixedMarshalling(Marshalling); }
s32 MarrowMakeEmptyDataTypeMember(const marrow_data_type_definition* Member, void* Storage) {
    return MakeEmptyDataTypeMember(*Member, Storage);
}
s32 MarrowMakeEmptyDataTypeObject(const marrow_data_type_definition* Type, void* Storage) {
    return MakeEmptyDataTypeObject(Type, Storage);
}
s32 MarrowGetMemberArrayWidth(const marrow_data_type_definition* Member) { return GetMemberArrayWidth(*Member); }
// An answer of 0 does not prove that the types differ, because the comparison also gives false
// when the allocator cannot hold its walk.
s32 MarrowDataTypesAreEqual(const marrow_data_type_definition* A, const marrow_data_type_definition* B) {
    return DataTypesAreEqual(A, B);
}
s32 MarrowDataTypesAreEqualWithNames(const marrow_data_type_definition* A, const marrow_data_type_definition* B) {
    return DataTypesAreEqualWithNames(A, B);
}
s32 MarrowDataTypesAreEqualWithNameCallback(const marrow_data_type_definition* A, const marrow_data_type_definition* B,
                                            name_compare_callback* Compare) {
    return DataTypesAreEqualWithNameCallback(A, B, Compare);
}
// The result points into Type's own array and is no copy, so it is valid only as long as Type is.
const marrow_data_type_definition* MarrowDataTypeBeginsWith(const marrow_data_type_definition* Type,
                                                            const marrow_data_type_definition* Prefix) {
    return DataTypeBeginsWith(Type, Prefix);
}
void MarrowReverseTypeArray(const marrow_data_type_definition* Type, s32 Count, void* Data) {
    ReverseTypeArray(Type, Count, Data);
}

s32 MarrowFindMatchingMember(const marrow_data_type_definition* Type, const void* Object, const char* Name,
                             marrow::variant* Result) {
    return FindMatchingMember(Type, Object, Name, Result);
}
void MarrowConvertSingleObject(const marrow_data_type_definition* SourceType, const void* SourceObject,
                               const marrow_data_type_definition* DestType, void* DestObject) {
    ConvertSingleObject(SourceType, SourceObject, DestType, DestObject);
}
void MarrowMergeSingleObject(const marrow_data_type_definition* SourceType, const void* SourceObject,
                             const marrow_data_type_definition* DestType, void* DestObject) {
    MergeSingleObject(SourceType, SourceObject, DestType, DestObject);
}
// Alone among these wrappers this one takes the definition without const. The definitions listed
// in MarrowDefinedTypes are const, so they cannot be passed directly; the caller needs a writable
// array.
s32 MarrowRemoveMember(marrow_data_type_definition* Type, void* Object, const char* MemberName) {
    return RemoveMember(Type, Object, MemberName);
}
void* MarrowConvertTree(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                        const marrow_data_type_definition* DestType) {
    return ConvertTree(SourceType, SourceRoot, DestType);
}
// Takes the same three arguments as the two conversions around it. Ask with exactly those passed
// to MarrowConvertTreeInPlace, since a different DestType or root describes another result.
s32 MarrowGetConvertedTreeSize(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                               const marrow_data_type_definition* DestType) {
    return GetConvertedTreeSize(SourceType, SourceRoot, DestType);
}
// No size travels with Memory, so the block must be made large enough before the call.
void* MarrowConvertTreeInPlace(const marrow_data_type_definition* SourceType, const void* SourceRoot,
                               const marrow_data_type_definition* DestType, void* Memory) {
    return ConvertTreeInPlace(SourceType, SourceRoot, DestType, Memory);
}
// ImageSize gives the extent of the image in bytes. Any nonzero RebaseStrings counts as true.
s32 MarrowRebasePointers(const marrow_data_type_definition* Type, void* Image, std::size_t ImageSize,
                         std::uintptr_t Offset, s32 RebaseStrings) {
    return RebasePointers(Type, Image, ImageSize, Offset, RebaseStrings != 0);
}
// A callback with its UserData stands in place of the RebaseStrings flag; both are passed on
// untouched.
s32 MarrowRebasePointersStringCallback(const marrow_data_type_definition* Type, void* Image, std::size_t ImageSize,
                                       std::uintptr_t Offset, marrow::string_rebase_callback* Callback,
                                       void* UserData) {
    return RebasePointersStringCallback(Type, Image, ImageSize, Offset, Callback, UserData);
}
