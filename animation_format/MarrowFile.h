#pragma once
// A loaded Marrow file and the operations that read and free it. Every read
// distrusts the file: sizes, offsets, counts, references and regions are
// checked against the source and the loaded sections before use, and a file
// that fails is not loaded (null, with the reason in the runtime's log).
#include "animation_format/MarrowDataType.h"
#include "animation_format/MarrowFileFormat.h"
#include "platform/marrow/MarrowFileReader.h"

struct marrow_file_info;  // the root of current files; defined with the stored structures

namespace marrow {

struct file {
    bool IsByteReversed;                   // words still need reversing (cleared once converted)
    mrw_file_header* Header;               // header and section array, this platform's byte order
    mrw_file_magic_value* SourceMagicValue;  // the file's magic record, normalised
    s32 SectionCount;
    void** Sections;     // block of each section's expanded data; null when not loaded or empty
    bool* Marshalled;    // the section is in this platform's byte order
    bool* IsUserMemory;  // the block belongs to the caller
    void* ConversionBuffer;
};

// A reader over memory the caller keeps alive; it never frees the memory.
struct memory_file_reader {
    file_reader Base;
    s32 MemorySize;
    const void* Memory;
};

// Reader set-up.
bool InitializeFileReader(close_file_reader_callback* CloseFileReaderCallback,
                          read_at_most_callback* ReadAtMostCallback, get_reader_size_callback* GetReaderSizeCallback,
                          file_reader* Reader);
file_reader* CreateMemoryFileReader(s32 MemorySize, const void* Memory);
open_file_reader_callback* GetDefaultFileReaderOpenCallback();
void SetDefaultFileReaderOpenCallback(open_file_reader_callback* OpenFileReaderCallback);

// Whole files.
file* ReadEntireFile(const char* FileName);
// Every byte the file needs is copied out of Memory during the call.
file* ReadEntireFileFromMemory(s32 MemorySize, const void* Memory);
file* ReadEntireFileFromReader(file_reader* Reader);
// The header and the file record only; no section loaded.
file* ReadPartialFileFromReader(file_reader* Reader);

// Single sections and fix-up steps (after a partial read).
bool ReadFileSection(file_reader* Reader, file* File, s32 SectionIndex);
// Memory: at least ExpandedSize rounded up to 4 bytes, suitably aligned.
bool ReadFileSectionInPlace(file_reader* Reader, file* File, s32 SectionIndex, void* Memory);
// *Array null: a new array is allocated. The records are checked against
// the source's size; a short read fails.
bool LoadFixupArray(file_reader* Reader, const mrw_section& Section, bool FileIsByteReversed,
                    mrw_pointer_fixup** Array);
bool LoadMarshallingArray(file_reader* Reader, const mrw_section& Section, bool FileIsByteReversed,
                          mrw_mixed_marshalling_fixup** Array);
// False (nothing changed) when a record points outside the loaded sections.
bool FixupFileSectionPhase1(file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixupArray);
bool FixupFileSectionPhase2(file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixupArray,
                            const mrw_mixed_marshalling_fixup* MarshallFixupArray);

// Queries.
// A root reference outside the loaded sections resolves to null.
void GetDataTreeFromFile(const file* File, variant* Result);
u32 GetFileTypeTag(const file* File);
marrow_file_info* GetFileInfo(file* File);
s32 GetFileSectionOfLoadedObject(const file* File, const void* Address);

// Release.
void FreeFileSection(file* File, s32 SectionIndex);
void FreeAllFileSections(file* File);
void FreeFile(file* File);

}  // namespace marrow

using marrow_file = marrow::file;
