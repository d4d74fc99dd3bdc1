/*
 * Reads a Marrow file through a reader's callbacks and turns it into linked memory in this
 * platform's byte order. ReadPartialFileFromReader validates the header and builds the file
 * record; sections are then loaded, phase 1 writes their pointers, phase 2 turns the typed objects
 * of byte-reversed files, and CheckFileTree judges the result. That order matters: pointers to
 * unloaded sections become null, and marshalling follows definitions through pointers that phase 1
 * has set. Files with another pointer size go through PlatformConversion instead of phase 2. The
 * file record owns the loaded blocks except those in caller memory.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "animation_format/MarrowCompressor.h"
#include "animation_format/MarrowFile.h"
#include "animation_format/MarrowMemoryRanges.h"
#include "animation_format/MarrowPlatformConversion.h"
#include "animation_format/MarrowRuntimeAllocator.h"
#include "animation_format/MarrowStoredStructures.h"
#include "animation_format/MarrowTreeCheck.h"
#include "animation_format/MarrowTreeConversion.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow {
namespace {

// Width in bytes of the slot a pointer fix-up writes, which PointerFixupsAreValid needs to keep
// the whole slot inside its section.
constexpr s32 HostPointerBytes = sizeof(void*);
// A compressed section's expanded size is only a claim: the decoders can
// produce any length from a few bytes (a model left with one symbol takes no
// bits at all), and several records may name the same stored bytes. A file's
// sections together may take at most this much plus so many bytes per byte
// of the file.
constexpr u64 ExpansionAllowance = u64(4) << 20;
// With the allowance above, a file of 1 MiB may claim at most 4 + 64 = 68 MiB of expanded
// sections.
constexpr u64 ExpansionPerFileByte = 64;
// A section's marshalling records together may not ask for more member
// visits than this: records may overlap, so each one's bound alone would let
// a few kilobytes of records walk a large section thousands of times.
constexpr u64 MaximumMarshallVisitsPerSection = u64(1) << 27;
// Nor may they together span more bytes than this: one member record may be
// an array of millions of words, which a record turns whole for one visit.
constexpr u64 MaximumMarshallBytesPerSection = u64(1) << 29;

#define MarrowFileError(...) MarrowLogError(FileReadingLogMessage, __VA_ARGS__)
#define MarrowFileWarning(...) MarrowLogWarning(FileReadingLogMessage, __VA_ARGS__)
// Logs and returns Result from the enclosing function, so it may stand only where no resource is
// held yet. Functions returning void pass an empty Result.
#define MarrowNotNull(Pointer, Name, Result)                                      \
    do {                                                                          \
        if (!(Pointer)) {                                                         \
            MarrowFileError("%s is not allowed to be NULL", Name);                \
            return Result;                                                        \
        }                                                                         \
    } while (0)
// The logged text is the condition's own source text, so renaming a variable used in a check also
// changes the message.
#define MarrowCheck(Condition, Result)                                            \
    do {                                                                          \
        if (!(Condition)) {                                                       \
            MarrowFileError("%s was not true", #Condition);                       \
            return Result;                                                        \
        }                                                                         \
    } while (0)

// Shared by the whole process and read without locking, so set it before other threads open files.
open_file_reader_callback* OpenFileReaderCallback = CreatePlatformFileReader;

// Gives 8 for both 5 and 8. It counts in 64 bits so that a size near the 32-bit maximum rounds up
// instead of wrapping to 0.
u64 AlignUp4(u64 Value) { return (Value + 3) & ~u64(3); }

// The source's size, or -1 when the reader cannot tell.
s64 SourceSize(file_reader* Reader) {
    // A missing callback, a failing callback and a negative size all count as unknown. The s64
    // result leaves room for -1 beside the full range of valid sizes.
    s32 size = 0;
    if (!Reader->GetReaderSizeCallback || !Reader->GetReaderSizeCallback(Reader, &size) || size < 0) {
        return -1;
    }
    return size;
}

// Reads exactly Count bytes at Position; a short read is a failure.
bool ReadExactly(file_reader* Reader, u64 Position, u64 Count, void* Buffer) {
    // The callback takes s32 positions and counts, so the end of the range must fit in s32 as
    // well. Comparing Count with limit - Position avoids a sum that could overflow.
    constexpr u64 limit = u64(std::numeric_limits<s32>::max());
    if (Position > limit || Count > limit - Position) {
        return false;
    }
    u8* out = static_cast<u8*>(Buffer);
    u64 done = 0;
    // The callback may deliver less than was asked, so the loop continues from where it stopped. A
    // zero Count succeeds without calling the reader.
    while (done < Count) {
        s32 got = Reader->ReadAtMostCallback(Reader, static_cast<s32>(Position + done), static_cast<s32>(Count - done),
                                             out + done);
        // Zero or a negative result means no progress and would loop forever. A result above the
        // remainder would push done past Count and make the next subtraction wrap.
        if (got <= 0 || u64(got) > Count - done) {
            return false;
        }
        done += u64(got);
    }
    return true;
}

// [Position, Position + Count) lies inside the source. A reader that cannot
// tell its size is asked for the range's last byte instead.
bool InsideSource(file_reader* Reader, u64 Position, u64 Count) {
    // For an empty range with an unknown size only the position's limit is tested, since there is
    // no last byte to ask for.
    s64 size = SourceSize(Reader);
    if (size < 0) {
        u8 last = 0;
        return Count == 0 ? Position <= u64(std::numeric_limits<s32>::max())
                          : ReadExactly(Reader, Position + Count - 1, 1, &last);
    }
    // Written as a subtraction so it cannot wrap: with size 100 and Position 90, a Count of 20
    // fails because only 10 bytes remain.
    return Position <= u64(size) && Count <= u64(size) - Position;
}

// Does no range check, so callers test the index first. The reference points into the header's
// block and ends with it.
const mrw_section& SectionRecord(const file& File, s32 Index) { return GetMRWSectionArray(File.Header)[Index]; }

// Shared entry test of the section functions. It needs the header because the section records lie
// in the header's block.
bool CheckFileAndIndex(const file* File, s32 SectionIndex) {
    MarrowNotNull(File, "File", false);
    MarrowNotNull(File->Header, "File.Header", false);
    if (SectionIndex < 0 || SectionIndex >= File->SectionCount) {
        MarrowFileError("%s %d is out of range [0, %d)", "SectionIndex", SectionIndex, File->SectionCount);
        return false;
    }
    return true;
}

// Reads the header and its section array; null on failure.
mrw_file_header* ReadFileHeader(file_reader* Reader, mrw_file_magic_value* MagicValue, bool* IsByteReversed) {
    if (!ReadExactly(Reader, 0, sizeof *MagicValue, MagicValue)) {
        MarrowFileError("Unable to read magic value");
        return nullptr;
    }
    u32 totalHeaderSize = 0;
    bool pointerSizeDifferent = false;
    if (!IsMarrowFile(MagicValue, &totalHeaderSize, IsByteReversed, &pointerSizeDifferent)) {
        MarrowFileError("File is not a Marrow file");
        return nullptr;
    }
    // Must follow IsMarrowFile, which has already taken the header size. From here on the record
    // holds the listed magic, which is what the file record keeps.
    NormalizeMagicValue(MagicValue);
    // The word is still in the file's byte order, which does not matter for a comparison with
    // zero.
    if (MagicValue->HeaderFormat != 0) {
        MarrowFileError("File has an unrecognized header format (%d)", static_cast<int>(MagicValue->HeaderFormat));
        return nullptr;
    }
    // The cast turns sizes from 2^31 upwards negative, so one test refuses both zero and sizes the
    // reader could not address.
    if (static_cast<s32>(totalHeaderSize) <= 0) {
        MarrowFileError("%s was not true", "HeaderSize > 0");
        MarrowFileError("Unable to read file header");
        return nullptr;
    }
    // Checked before allocating, so a damaged size never asks for gigabytes.
    if (!InsideSource(Reader, sizeof *MagicValue, totalHeaderSize)) {
        MarrowFileError("Unable to read file header");
        MarrowFileError("Unable to read file header");
        return nullptr;
    }
    // Room for a full current header even if the file's is shorter, plus 32 bytes of slack. The
    // slack covers the rounding up to whole words when reversing and the move of an older header's
    // section array to a later offset.
    u64 blockSize = std::max<u64>(totalHeaderSize, sizeof(mrw_file_header)) + sizeof(mrw_file_magic_value);
    u8* block = static_cast<u8*>(MarrowAllocateAligned(4, blockSize));
    if (!block) {
        return nullptr;
    }
    // Bytes the file does not supply must read as 0, both in the slack and in fields beyond a
    // short header.
    std::memset(block, 0, blockSize);
    // Owns the clean-up from here on: logs, frees the block and gives null, so the checks below
    // can return it directly. A null Condition skips the first message.
    auto fail = [&](const char* Condition) -> mrw_file_header* {
        if (Condition) {
            MarrowFileError("%s was not true", Condition);
        }
        MarrowFileError("Unable to read file header");
        MarrowDeallocate(block);
        return nullptr;
    };
    if (!ReadExactly(Reader, sizeof *MagicValue, totalHeaderSize, block)) {
        MarrowFileError("Unable to read file header");
        return fail(nullptr);
    }
    // The header and the section records consist of 32-bit words only, so one pass turns both. It
    // has to come before any field is read.
    if (*IsByteReversed) {
        Reverse32Words(block, static_cast<u32>(AlignUp4(totalHeaderSize)), false);
    }
    auto* header = reinterpret_cast<mrw_file_header*>(block);
    u32 arrayOffset = header->SectionArrayOffset;
    // The records are accessed as u32 fields in place, so the array must start on a word boundary.
    if (arrayOffset % 4 != 0) {
        return fail("(SectionArrayOffset % 4) == 0");
    }
    if (arrayOffset < sizeof(mrw_file_header)) {
        // An older, shorter header: its missing fields read as 0.
        if (arrayOffset < 16) {
            // The first 16 bytes hold the four words up to and including SectionArrayOffset
            // itself; without them the header cannot describe its own layout.
            return fail("SectionArrayOffset >= 16");
        }
        if (u64(arrayOffset) + sizeof(mrw_file_magic_value) > totalHeaderSize) {
            return fail("SectionArrayOffset + 32 <= HeaderSize");
        }
        // Taken from the header size, not the record count, because the count is compared with it
        // only after the move. For a size of 176 and an array offset of 56, this gives 176 - 32 -
        // 56 = 88 bytes, two records.
        u32 arraySize = totalHeaderSize - u32(sizeof(mrw_file_magic_value)) - arrayOffset;
        if (arraySize % sizeof(mrw_section) != 0) {
            return fail("(SectionArraySize % SizeOf(mrw_section)) == 0");
        }
        // Source and target can overlap, hence memmove. With an offset of 56 the array moves 16
        // bytes up, to offset 72. As the offset is at least 16, it moves by at most 56 bytes, and
        // its end stays within the block's slack.
        std::memmove(block + sizeof(mrw_file_header), block + arrayOffset, arraySize);
        // Clears the gap the array left, which would otherwise show section data as header fields.
        // This has to come after the move: with an offset of 56 the 16 cleared bytes were the
        // start of the array.
        std::memset(block + arrayOffset, 0, sizeof(mrw_file_header) - arrayOffset);
        header->SectionArrayOffset = sizeof(mrw_file_header);
        // Tested after the clearing, so it judges the count that later code will see.
        if (header->SectionArrayCount > arraySize / sizeof(mrw_section)) {
            return fail("SectionArrayCount * SizeOf(mrw_section) <= SectionArraySize");
        }
    } else if (u64(arrayOffset) + u64(header->SectionArrayCount) * sizeof(mrw_section) > totalHeaderSize) {
        // The product is formed in 64 bits: a count of 0x40000000 times 44 would wrap to 0 in 32
        // bits and pass.
        return fail("SectionArrayOffset + SectionArrayCount * SizeOf(mrw_section) <= HeaderSize");
    }
    return header;
}

// Frees both the entries and the table that holds them. Tables are zeroed when created, so one
// that was filled only partly can be passed here after a failure.
void ReleaseFixupArrays(s32 Count, void** Arrays) {
    if (Arrays) {
        for (s32 i = 0; i < Count; ++i) {
            MarrowDeallocate(Arrays[i]);
        }
        MarrowDeallocate(Arrays);
    }
}

// Common loader of both record kinds. It fills a given array or allocates one when *Array is null,
// and remembers which, because on failure only its own allocation may be freed. A given array must
// hold Count records.
template <typename Record>
bool LoadRecordArray(file_reader* Reader, u32 Offset, u32 Count, bool FileIsByteReversed, Record** Array) {
    MarrowNotNull(Reader, "Reader", false);
    MarrowNotNull(Array, "Array", false);
    // *Array becomes null whatever it held, and the offset is not examined.
    if (Count == 0) {
        *Array = nullptr;
        return true;
    }
    u64 bytes = u64(Count) * sizeof(Record);
    // Tested before allocating, so a damaged count cannot ask for more memory than the source has
    // bytes.
    if (!InsideSource(Reader, Offset, bytes)) {
        MarrowFileError("%u fix-up records at %u lie outside the file", Count, Offset);
        return false;
    }
    bool allocated = false;
    if (!*Array) {
        *Array = static_cast<Record*>(MarrowAllocateAligned(4, bytes));
        allocated = *Array != nullptr;
    }
    if (!*Array) {
        return false;
    }
    if (!ReadExactly(Reader, Offset, bytes, *Array)) {
        MarrowFileError("Unable to read %u fix-up records at %u", Count, Offset);
        if (allocated) {
            MarrowDeallocate(*Array);
            *Array = nullptr;
        }
        return false;
    }
    // Both record types consist of u32 fields only, so they turn as plain words. The narrowing of
    // bytes is exact, as the range check above keeps it within s32.
    if (FileIsByteReversed) {
        Reverse32Words(*Array, static_cast<u32>(bytes), false);
    }
    return true;
}

// Every pointer fix-up of the section writes inside it and targets a place
// inside its (loaded) target section.
bool PointerFixupsAreValid(const file& File, s32 SectionIndex, const mrw_pointer_fixup* Fixups) {
    // Checks the whole list before the caller writes a single slot, which is what lets phase 1
    // fail without changing the section. Fixups must hold as many records as the section's count
    // says.
    const mrw_section& section = SectionRecord(File, SectionIndex);
    if (!File.Sections[SectionIndex]) {
        MarrowFileError("Section %d has pointer fix-ups but is not loaded", SectionIndex);
        return false;
    }
    // The full slot must fit: in a section of 64 bytes the last valid FromOffset is 56. The sum is
    // taken in 64 bits, so a huge offset cannot wrap around.
    for (u32 i = 0; i < section.PointerFixupArrayCount; ++i) {
        const mrw_pointer_fixup& fixup = Fixups[i];
        bool valid = u64(fixup.FromOffset) + HostPointerBytes <= section.ExpandedSize &&
                     fixup.To.SectionIndex < u32(File.SectionCount);
        // Only a loaded target has its offset tested, since MRWFixUp writes null for an unloaded
        // one. An offset equal to the section's size is accepted as the address just past its end.
        if (valid && File.Sections[fixup.To.SectionIndex]) {
            valid = fixup.To.Offset <= SectionRecord(File, s32(fixup.To.SectionIndex)).ExpandedSize;
        }
        if (!valid) {
            MarrowFileError("Pointer fix-up %u of section %d (%u -> %u:%u) is out of range", i, SectionIndex,
                            fixup.FromOffset, fixup.To.SectionIndex, fixup.To.Offset);
            return false;
        }
    }
    return true;
}

// Ranges: the file's loaded blocks (memory_ranges::ForFile), made once for
// all sections by a whole read.
bool MarshallFixupsCheck(const file& File, s32 SectionIndex, const mrw_mixed_marshalling_fixup* Fixups,
                         const memory_ranges& Ranges) {
    // Works in two passes. The first validates each record's type and extent and adds up the work
    // requested; the second looks for records whose objects cover a definition in use, which can
    // be known only once the checker has seen the types of all records.
    const mrw_section& section = SectionRecord(File, SectionIndex);
    type_checker checker(Ranges);
    u64 visits = 0;  // of the records checked so far; each record's own is below the bound
    u64 bytes = 0;   // spanned by the records checked so far, each below the section's size
    for (u32 i = 0; i < section.MarshallFixupArrayCount; ++i) {
        const mrw_mixed_marshalling_fixup& fixup = Fixups[i];
        // The type's section must be loaded, since its block is dereferenced just below. This
        // comes first because the index is also used to reach the section's record.
        bool valid = fixup.Type.SectionIndex < u32(File.SectionCount) && File.Sections[fixup.Type.SectionIndex];
        type_shape shape{};
        if (valid) {
            const auto* type = static_cast<const data_type_definition*>(DecodeMRWReference(File.Sections, fixup.Type));
            valid = fixup.Type.Offset <= SectionRecord(File, s32(fixup.Type.SectionIndex)).ExpandedSize &&
                    checker.Check(type, &shape);
        }
        // Ten objects of 24 bytes at offset 16 need 16 + 240 = 256 bytes. The count must also fit
        // in s32, because MRWMarshall passes it on as one.
        valid = valid && u64(fixup.Offset) + u64(fixup.Count) * shape.ObjectSize <= section.ExpandedSize &&
                u64(fixup.Count) * shape.MemberVisits <= MaximumMarshallVisitsPerSection &&
                fixup.Count <= u32(std::numeric_limits<s32>::max());
        if (!valid) {
            MarrowFileError("Marshalling record %u of section %d (%u objects at %u, type %u:%u) is not valid", i,
                            SectionIndex, fixup.Count, fixup.Offset, fixup.Type.SectionIndex, fixup.Type.Offset);
            return false;
        }
        // Limits the sum as well as each record. Returning as soon as the bound is passed also
        // keeps the total far from the end of u64.
        visits += u64(fixup.Count) * shape.MemberVisits;
        if (visits > MaximumMarshallVisitsPerSection) {
            MarrowFileError("Marshalling records 0 to %u of section %d ask for more than %llu member visits together",
                            i, SectionIndex, static_cast<unsigned long long>(MaximumMarshallVisitsPerSection));
            return false;
        }
        // Counts overlapping records once for each record, since each of them turns the bytes
        // again.
        bytes += u64(fixup.Count) * shape.ObjectSize;
        if (bytes > MaximumMarshallBytesPerSection) {
            MarrowFileError("Marshalling records 0 to %u of section %d span more than %llu bytes together", i,
                            SectionIndex, static_cast<unsigned long long>(MaximumMarshallBytesPerSection));
            return false;
        }
    }
    // Every record is checked before any is applied: a record whose objects
    // lie over a definition that a record of the section uses would change it
    // after its check (a turned reference-type pointer is then followed). A
    // file's own records never turn definitions, so such a section is corrupt.
    runtime_vector<type_checker::definition_span> spans = checker.Definitions();
    // Order by start is needed both for the running maximum and for the bisection below.
    std::sort(spans.begin(), spans.end(), [](const auto& A, const auto& B) { return A.Begin < B.Begin; });
    // Each span's end made the furthest end so far, so one bisection finds an overlap.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // For example, spans [0, 100) and [10, 20) become [0, 100) and [10, 100). An object at
        // [50, 60) is then found through the second span, though only the first really covers it.
        spans[i].End = std::max(spans[i].End, spans[i - 1].End);
    }
    const auto base = reinterpret_cast<std::uintptr_t>(File.Sections[SectionIndex]);
    for (u32 i = 0; i < section.MarshallFixupArrayCount; ++i) {
        const mrw_mixed_marshalling_fixup& fixup = Fixups[i];
        type_shape shape{};
        // Fetches the object size again. The first pass has already accepted this type, so the
        // returned verdict is not needed.
        checker.Check(static_cast<const data_type_definition*>(DecodeMRWReference(File.Sections, fixup.Type)), &shape);
        const std::uintptr_t begin = base + fixup.Offset;
        const std::uintptr_t end = begin + std::uintptr_t(u64(fixup.Count) * shape.ObjectSize);
        // The last span starting before the objects' end reaches furthest of all those.
        auto after = std::lower_bound(spans.begin(), spans.end(), end,
                                      [](const auto& Span, std::uintptr_t At) { return Span.Begin < At; });
        // Records with no extent are skipped by begin < end. Ranges that merely touch do not
        // overlap: a span ending exactly at begin is accepted.
        if (begin < end && after != spans.begin() && std::prev(after)->End > begin) {
            MarrowFileError("Marshalling record %u of section %d (%u objects at %u) lies over a type definition "
                            "that the section's records use",
                            i, SectionIndex, fixup.Count, fixup.Offset);
            return false;
        }
    }
    return true;
}

// The checker's tables come from the runtime's allocator: a section whose
// records name more definitions than the heaps can hold is refused.
bool MarshallFixupsAreValid(const file& File, s32 SectionIndex, const mrw_mixed_marshalling_fixup* Fixups,
                            const memory_ranges& Ranges) {
    // Turns an allocation failure in the checker's containers into an ordinary refusal, so it does
    // not escape through callers that expect a bool.
    try {
        return MarshallFixupsCheck(File, SectionIndex, Fixups, Ranges);
    } catch (const std::bad_alloc&) {
        MarrowFileError("No memory to check the marshalling records of section %d", SectionIndex);
        return false;
    }
}

bool LoadSectionBlock(file_reader* Reader, file* File, s32 SectionIndex, void* Memory, void** Block) {
    // Produces the expanded bytes in the file's byte order; reversing is left to
    // ReadFileSectionInPlace. The block goes into *Block only on success, and Memory, if given, is
    // used in place of an allocation.
    const mrw_section& section = SectionRecord(*File, SectionIndex);
    *Block = nullptr;
    // An empty section succeeds with a null block. Its data range is not examined, and it counts
    // as not loaded in later checks.
    if (section.ExpandedSize == 0) {
        return true;
    }
    // Checked before the block is allocated, for compressed sections too.
    if (!InsideSource(Reader, section.DataOffset, section.DataSize)) {
        MarrowFileError("The data of section %d (%u bytes at %u) lie outside the file", SectionIndex,
                        section.DataSize, section.DataOffset);
        return false;
    }
    // Sizes are checked before the block is taken: the decoders count in int32.
    if (section.DataSize > u32(std::numeric_limits<s32>::max()) ||
        section.ExpandedSize > u32(std::numeric_limits<s32>::max())) {
        MarrowFileError("Section %d is too large", SectionIndex);
        return false;
    }
    // Rounded up to whole words, which is why caller memory must have the rounded size too: a
    // section of 10 bytes takes 12.
    u64 blockSize = AlignUp4(section.ExpandedSize);
    void* block = Memory ? Memory : MarrowAllocateAligned(section.Alignment, blockSize);
    if (!block) {
        MarrowFileError("Unable to allocate %u bytes for section %d", section.ExpandedSize, SectionIndex);
        return false;
    }
    // Frees the block only if it was allocated here, and yields false so that each failure can
    // return it directly.
    auto release = [&] {
        if (!Memory) {
            MarrowDeallocate(block);
        }
        return false;
    };
    if (section.Compression == NoCompression) {
        if (!ReadExactly(Reader, section.DataOffset, section.DataSize, block)) {
            MarrowFileError("Unable to read the %u bytes of section %d", section.DataSize, SectionIndex);
            return release();
        }
        // Relies on DataSize equalling ExpandedSize, which ReadFileSectionInPlace has checked.
        // Without that, the read above could overrun the block and this subtraction could wrap.
        std::memset(static_cast<u8*>(block) + section.DataSize, 0, blockSize - section.DataSize);
    } else {
        // The decoder states how many bytes it wants after the compressed data; they are allocated
        // here and cleared below, so it finds zeros there.
        u64 compressedSize = u64(section.DataSize) + u64(GetCompressedBytesPaddingSize(s32(section.Compression)));
        void* compressed = MarrowAllocateAligned(4, compressedSize);
        if (!compressed) {
            MarrowFileError("Unable to allocate %u bytes for the compressed data of section %d", section.DataSize,
                            SectionIndex);
            return release();
        }
        std::memset(compressed, 0, compressedSize);
        bool decoded = ReadExactly(Reader, section.DataOffset, section.DataSize, compressed);
        if (!decoded) {
            MarrowFileError("Unable to read the %u bytes of section %d", section.DataSize, SectionIndex);
        } else {
            // Needs the file's byte order and the two section bounds as well as the sizes, so
            // these must have been checked before this point.
            decoded = DecompressData(s32(section.Compression), File->IsByteReversed, s32(section.DataSize), compressed,
                                     s32(section.Start16Bit), s32(section.Start8Bit), s32(section.ExpandedSize), block);
        }
        // Released before the result is tested, so success and failure share the one release.
        MarrowDeallocate(compressed);
        if (!decoded) {
            return release();
        }
        // The decoders fill exactly ExpandedSize bytes; the rounding slack is ours.
        std::memset(static_cast<u8*>(block) + section.ExpandedSize, 0, blockSize - section.ExpandedSize);
    }
    *Block = block;
    return true;
}

// The per-section arrays start as raw memory. Freeing and loading both read them, so they must be
// cleared before either can happen.
void ClearFile(file* File) {
    for (s32 i = 0; i < File->SectionCount; ++i) {
        File->Sections[i] = nullptr;
        File->Marshalled[i] = false;
        File->IsUserMemory[i] = false;
    }
}

// Step for files written with another pointer size: rebuild, then fix up.
file* ReadRestOfFileFromReaderPointerSize(file_reader* Reader, file* File, s32 SourcePointerSize) {
    // Every section is needed here, because the conversion rebuilds the file as a whole.
    for (s32 i = 0; i < File->SectionCount; ++i) {
        if (!ReadFileSection(Reader, File, i)) {
            FreeFile(File);
            return nullptr;
        }
        const mrw_section& section = SectionRecord(*File, i);
        if (File->Sections[i] && File->IsByteReversed) {
            // Back to the file's own order: the conversion reads the source as written.
            ReverseSection(section.Start16Bit, section.Start8Bit, section.ExpandedSize, File->Sections[i]);
        }
    }
    // At least one entry, so a file without sections does not ask for a block of zero bytes.
    std::size_t arrayBytes = sizeof(void*) * std::size_t(std::max(File->SectionCount, 1));
    auto** fixups = static_cast<mrw_pointer_fixup**>(MarrowAllocateAligned(alignof(void*), arrayBytes));
    auto** marshalls = static_cast<mrw_mixed_marshalling_fixup**>(MarrowAllocateAligned(alignof(void*), arrayBytes));
    if (!fixups || !marshalls) {
        MarrowFileError("ReadRestOfFileFromReaderPointerSize: unable to allocate fixup arrays");
        MarrowDeallocate(fixups);
        MarrowDeallocate(marshalls);
        FreeFile(File);
        return nullptr;
    }
    // Zero entries make LoadRecordArray allocate and let releaseAll run when only some arrays are
    // filled.
    std::memset(fixups, 0, arrayBytes);
    std::memset(marshalls, 0, arrayBytes);
    // The arrays go first because their length is read from File, which FreeFile releases.
    auto releaseAll = [&] {
        ReleaseFixupArrays(File->SectionCount, reinterpret_cast<void**>(fixups));
        ReleaseFixupArrays(File->SectionCount, reinterpret_cast<void**>(marshalls));
        FreeFile(File);
        return nullptr;
    };
    // The record arrays, unlike the sections, are turned to host order here, since the
    // conversion's own code reads them.
    for (s32 i = 0; i < File->SectionCount; ++i) {
        const mrw_section& section = SectionRecord(*File, i);
        if (!LoadFixupArray(Reader, section, File->IsByteReversed, &fixups[i]) ||
            !LoadMarshallingArray(Reader, section, File->IsByteReversed, &marshalls[i])) {
            return releaseAll();
        }
    }
    s32 thisPointerSize = 0;
    bool thisReversed = false;
    GetThisPlatformProperties(&thisPointerSize, &thisReversed);
    if (!PlatformConversion(SourcePointerSize, File->IsByteReversed, thisPointerSize, thisReversed, File, fixups,
                            marshalls)) {
        MarrowFileError("ReadRestOfFileFromReaderPointerSize: PlatformConversion failed");
        return releaseAll();
    }
    // Runs after the conversion, since it writes pointers of this platform's size. It uses the
    // fix-ups and section records as the conversion left them.
    for (s32 i = 0; i < File->SectionCount; ++i) {
        if (!FixupFileSectionPhase1(File, i, fixups[i])) {
            return releaseAll();
        }
    }
    // Needs the pointers in place, so it comes last before the file is handed out.
    if (!CheckFileTree(File)) {
        return releaseAll();
    }
    ReleaseFixupArrays(File->SectionCount, reinterpret_cast<void**>(fixups));
    ReleaseFixupArrays(File->SectionCount, reinterpret_cast<void**>(marshalls));
    return File;
}

}  // namespace

// Reader is filled only after all four arguments pass, so a failed call leaves it as it was.
bool InitializeFileReader(close_file_reader_callback* CloseFileReaderCallback,
                          read_at_most_callback* ReadAtMostCallback, get_reader_size_callback* GetReaderSizeCallback,
                          file_reader* Reader) {
    MarrowNotNull(CloseFileReaderCallback, "CloseFileReaderCallback", false);
    MarrowNotNull(ReadAtMostCallback, "ReadAtMostCallback", false);
    MarrowNotNull(GetReaderSizeCallback, "GetReaderSizeCallback", false);
    MarrowNotNull(Reader, "Reader", false);
    Reader->CloseFileReaderCallback = CloseFileReaderCallback;
    Reader->ReadAtMostCallback = ReadAtMostCallback;
    Reader->GetReaderSizeCallback = GetReaderSizeCallback;
    return true;
}

open_file_reader_callback* GetDefaultFileReaderOpenCallback() { return OpenFileReaderCallback; }

// Null is accepted and stored; ReadEntireFile then reports that it cannot open the file.
void SetDefaultFileReaderOpenCallback(open_file_reader_callback* OpenFileReaderCallbackIn) {
    OpenFileReaderCallback = OpenFileReaderCallbackIn;
}

file* ReadEntireFile(const char* FileName) {
    MarrowNotNull(FileName, "FileName", nullptr);
    file_reader* reader = OpenFileReaderCallback ? OpenFileReaderCallback(FileName) : nullptr;
    if (!reader) {
        MarrowFileError("Unable to open %s for reading", FileName);
        return nullptr;
    }
    // The reader may be closed straight after, whatever the outcome, because the file's sections
    // and header lie in blocks of their own.
    file* result = ReadEntireFileFromReader(reader);
    reader->CloseFileReaderCallback(reader);
    return result;
}

file* ReadEntireFileFromMemory(s32 MemorySize, const void* Memory) {
    file_reader* reader = CreateMemoryFileReader(MemorySize, Memory);
    if (!reader) {
        return nullptr;
    }
    file* result = ReadEntireFileFromReader(reader);
    reader->CloseFileReaderCallback(reader);
    return result;
}

// Stops after the header checks and the file record. It leaves the three per-section arrays
// cleared, so single sections can be loaded into it or it can be freed at once.
file* ReadPartialFileFromReader(file_reader* Reader) {
    MarrowNotNull(Reader, "Reader", nullptr);
    mrw_file_magic_value magic{};
    bool isByteReversed = false;
    mrw_file_header* header = ReadFileHeader(Reader, &magic, &isByteReversed);
    if (!header) {
        return nullptr;
    }
    // Every record array lies inside the file, including those this layout
    // never reads: a file cut short is damaged, whatever it cut. The sections'
    // blocks together stay within a multiple of the file: the bytes it is
    // known to hold are its size or, from a reader that cannot tell, the end
    // of the furthest range found inside it.
    {
        const mrw_section* sections = GetMRWSectionArray(header);
        const s64 size = SourceSize(Reader);
        // With an unknown size, only the bytes before the section array are counted at first, and
        // the loop raises this as ranges prove readable.
        u64 known = size >= 0 ? u64(size) : sizeof(mrw_file_magic_value) + u64(header->SectionArrayOffset);
        u64 claimed = 0;
        for (u32 i = 0; i < header->SectionArrayCount; ++i) {
            const mrw_section& s = sections[i];
            const u64 fixupBytes = u64(s.PointerFixupArrayCount) * sizeof(mrw_pointer_fixup);
            const u64 marshallBytes = u64(s.MarshallFixupArrayCount) * sizeof(mrw_mixed_marshalling_fixup);
            // Empty arrays are checked too: their offset must still lie within the source or at
            // its end.
            if (!InsideSource(Reader, s.PointerFixupArrayOffset, fixupBytes) ||
                !InsideSource(Reader, s.MarshallFixupArrayOffset, marshallBytes)) {
                MarrowFileError("The record arrays of section %u lie outside the file", i);
                MarrowDeallocate(header);
                return nullptr;
            }
            if (size < 0) {
                known = std::max({known, s.PointerFixupArrayOffset + fixupBytes, s.MarshallFixupArrayOffset + marshallBytes});
                // A data range that fails here only adds nothing to the known bytes; loading that
                // section reports the failure.
                if (s.ExpandedSize != 0 && InsideSource(Reader, s.DataOffset, s.DataSize)) {
                    known = std::max(known, u64(s.DataOffset) + s.DataSize);
                }
            }
            // Rounded as the blocks will be. Sections naming the same stored bytes each count,
            // because each gets its own block.
            claimed += AlignUp4(s.ExpandedSize);
        }
        // A file of 100,000 bytes may claim 4,194,304 + 6,400,000 = 10,594,304 bytes. Nothing has
        // been allocated for sections at this point.
        if (claimed > ExpansionAllowance + ExpansionPerFileByte * known) {
            MarrowFileError("The sections claim %llu bytes, more than a file of %llu bytes can hold",
                            static_cast<unsigned long long>(claimed), static_cast<unsigned long long>(known));
            MarrowDeallocate(header);
            return nullptr;
        }
    }
    // Another version only warns; the structural checks above decide whether the file is accepted.
    if (header->Version != CurrentMarrowFileVersion) {
        MarrowFileWarning("File is file format revision %d (current version is %d)", static_cast<int>(header->Version),
                          static_cast<int>(CurrentMarrowFileVersion));
    }
    // One block: the record, the magic copy and the three per-section arrays.
    std::size_t count = header->SectionArrayCount;
    // With 8 sections on a 64-bit host the record takes 64 bytes and the magic copy 32, so the
    // pointers start at 96, the flags at 160, and the total is 176. Pointers come before the bools
    // so that they stay aligned.
    std::size_t sectionsOffset = sizeof(file) + sizeof(mrw_file_magic_value);
    std::size_t flagsOffset = sectionsOffset + count * sizeof(void*);
    std::size_t total = flagsOffset + 2 * count;
    u8* block = static_cast<u8*>(MarrowAllocateAligned(alignof(file), total));
    if (!block) {
        MarrowDeallocate(header);
        return nullptr;
    }
    auto* result = reinterpret_cast<file*>(block);
    result->IsByteReversed = isByteReversed;
    result->Header = header;
    result->SourceMagicValue = reinterpret_cast<mrw_file_magic_value*>(block + sizeof(file));
    *result->SourceMagicValue = magic;
    // The cast cannot lose anything: the array had to fit in a header whose size fits in s32.
    result->SectionCount = static_cast<s32>(count);
    result->Sections = reinterpret_cast<void**>(block + sectionsOffset);
    result->Marshalled = reinterpret_cast<bool*>(block + flagsOffset);
    result->IsUserMemory = reinterpret_cast<bool*>(block + flagsOffset + count);
    result->ConversionBuffer = nullptr;
    // Must follow the assignments above, since it reaches the arrays and their length through the
    // record.
    ClearFile(result);
    return result;
}

bool ReadFileSection(file_reader* Reader, file* File, s32 SectionIndex) {
    MarrowNotNull(Reader, "Reader", false);
    return ReadFileSectionInPlace(Reader, File, SectionIndex, nullptr);
}

// Loads one section and turns its words to host order, leaving pointers and mixed objects to the
// two phases. A null Memory asks for an allocated block.
bool ReadFileSectionInPlace(file_reader* Reader, file* File, s32 SectionIndex, void* Memory) {
    MarrowNotNull(Reader, "Reader", false);
    if (!CheckFileAndIndex(File, SectionIndex)) {
        return false;
    }
    // Reading again would lose the present block and the pointers already written into it. Memory,
    // if given, stays unused in this case.
    if (File->Sections[SectionIndex]) {
        MarrowFileWarning("Ignored request to read already populated file section %d", SectionIndex);
        return true;
    }
    const mrw_section& Section = SectionRecord(*File, SectionIndex);
    // The bounds must rise in order, since they split the section into words, 16-bit units and
    // bytes for the decoder and for ReverseSection.
    MarrowCheck(Section.Start16Bit <= Section.Start8Bit && Section.Start8Bit <= Section.ExpandedSize, false);
    // Stored as is, a section holds exactly its bytes in the file: its block
    // is never larger than what the file can fill.
    MarrowCheck(Section.Compression != NoCompression || Section.DataSize == Section.ExpandedSize, false);
    void* block = nullptr;
    bool loaded = LoadSectionBlock(Reader, File, SectionIndex, Memory, &block);
    // Set even on failure, when block is null, so the slot then reads as not loaded.
    File->Sections[SectionIndex] = block;
    File->IsUserMemory[SectionIndex] = block && Memory;
    if (block && File->IsByteReversed) {
        ReverseSection(Section.Start16Bit, Section.Start8Bit, Section.ExpandedSize, block);
    }
    // In a reversed file the plain words are now turned but mixed objects are not, so the section
    // stays unmarked until phase 2.
    File->Marshalled[SectionIndex] = !File->IsByteReversed;
    return loaded && !(Section.ExpandedSize != 0 && !block);
}

// The array belongs to the caller on success, and its length is the section's
// PointerFixupArrayCount.
bool LoadFixupArray(file_reader* Reader, const mrw_section& Section, bool FileIsByteReversed,
                    mrw_pointer_fixup** Array) {
    return LoadRecordArray(Reader, Section.PointerFixupArrayOffset, Section.PointerFixupArrayCount, FileIsByteReversed,
                           Array);
}

bool LoadMarshallingArray(file_reader* Reader, const mrw_section& Section, bool FileIsByteReversed,
                          mrw_mixed_marshalling_fixup** Array) {
    return LoadRecordArray(Reader, Section.MarshallFixupArrayOffset, Section.MarshallFixupArrayCount,
                           FileIsByteReversed, Array);
}

// Checks the complete list before writing. Target sections should be loaded beforehand; if one is
// loaded later, run this again to replace the nulls it left.
bool FixupFileSectionPhase1(file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixupArray) {
    if (!CheckFileAndIndex(File, SectionIndex)) {
        return false;
    }
    const mrw_section& section = SectionRecord(*File, SectionIndex);
    if (section.PointerFixupArrayCount == 0) {
        return true;
    }
    MarrowNotNull(PointerFixupArray, "PointerFixupArray", false);
    if (!PointerFixupsAreValid(*File, SectionIndex, PointerFixupArray)) {
        return false;
    }
    MRWFixUp(section.PointerFixupArrayCount, PointerFixupArray, File->Sections, File->Sections[SectionIndex]);
    return true;
}

namespace {

// Phase 2 against ranges made by the caller, or (null) made here once they
// are needed.
bool MarshallSection(file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixupArray,
                     const mrw_mixed_marshalling_fixup* MarshallFixupArray, const memory_ranges* Ranges) {
    if (!CheckFileAndIndex(File, SectionIndex)) {
        return false;
    }
    const mrw_section& section = SectionRecord(*File, SectionIndex);
    // The flag guards against a second run, which would turn the objects again. A reversed section
    // without records returns here with its flag still false.
    if (!File->IsByteReversed || section.MarshallFixupArrayCount == 0 || File->Marshalled[SectionIndex]) {
        return true;
    }
    MarrowNotNull(MarshallFixupArray, "MarshallFixupArray", false);
    if (!File->Sections[SectionIndex]) {
        MarrowFileError("Section %d has marshalling records but is not loaded", SectionIndex);
        return false;
    }
    // Declared at function level because Ranges may point to it until the check below has
    // finished.
    memory_ranges own;
    if (!Ranges) {
        own = memory_ranges::ForFile(*File);
        Ranges = &own;
    }
    if (!MarshallFixupsAreValid(*File, SectionIndex, MarshallFixupArray, *Ranges)) {
        return false;
    }
    // Tested before marshalling rather than just before MRWFixUp, so a bad fix-up is refused while
    // the section is still unchanged.
    if (section.PointerFixupArrayCount != 0) {
        MarrowNotNull(PointerFixupArray, "PointerFixupArray", false);
        if (!PointerFixupsAreValid(*File, SectionIndex, PointerFixupArray)) {
            return false;
        }
    }
    MRWMarshall(section.MarshallFixupArrayCount, MarshallFixupArray, File->Sections, File->Sections[SectionIndex]);
    File->Marshalled[SectionIndex] = true;
    // Marshalling reversed the pointer words of mixed objects too.
    MRWFixUp(section.PointerFixupArrayCount, PointerFixupArray, File->Sections, File->Sections[SectionIndex]);
    return true;
}

}  // namespace

// Passes no ranges, so they are built afresh for each call that needs them, whereas a whole read
// builds them once for its sections.
bool FixupFileSectionPhase2(file* File, s32 SectionIndex, const mrw_pointer_fixup* PointerFixupArray,
                            const mrw_mixed_marshalling_fixup* MarshallFixupArray) {
    return MarshallSection(File, SectionIndex, PointerFixupArray, MarshallFixupArray, nullptr);
}

// Runs the complete sequence and gives either a finished file or null with everything released.
// The reader is left open for the caller to close.
file* ReadEntireFileFromReader(file_reader* Reader) {
    MarrowNotNull(Reader, "Reader", nullptr);
    file* File = ReadPartialFileFromReader(Reader);
    if (!File) {
        return nullptr;
    }
    s32 filePointerSize = 0;
    bool fileReversed = false;
    GetMagicValueProperties(File->SourceMagicValue, &filePointerSize, &fileReversed);
    s32 thisPointerSize = 0;
    bool thisReversed = false;
    GetThisPlatformProperties(&thisPointerSize, &thisReversed);
    // The other path reads the sections itself, so the branch is taken before any is loaded here.
    if (filePointerSize != thisPointerSize) {
        MarrowFileWarning("Converting pointer size from %d to %d.  This is EXTREMELY SLOW!", filePointerSize,
                          thisPointerSize);
        return ReadRestOfFileFromReaderPointerSize(Reader, File, filePointerSize);
    }
    if (fileReversed != thisReversed) {
        MarrowFileWarning("Endian mismatch between current platform and source.  File will be endian marshalled.");
    }
    for (s32 i = 0; i < File->SectionCount; ++i) {
        if (!ReadFileSection(Reader, File, i)) {
            MarrowFileError("ReadEntireFileFromReader: Failed to load section: %d", i);
            FreeFile(File);
            return nullptr;
        }
    }
    std::size_t arrayBytes = sizeof(void*) * std::size_t(std::max(File->SectionCount, 1));
    auto** fixups = static_cast<mrw_pointer_fixup**>(MarrowAllocateAligned(alignof(void*), arrayBytes));
    if (!fixups) {
        FreeFile(File);
        return nullptr;
    }
    std::memset(fixups, 0, arrayBytes);
    // Copied because releaseAll frees File before it releases the arrays, which still need their
    // length.
    s32 sectionCount = File->SectionCount;
    auto releaseAll = [&]() -> file* {
        FreeFile(File);
        ReleaseFixupArrays(sectionCount, reinterpret_cast<void**>(fixups));
        return nullptr;
    };
    for (s32 i = 0; i < sectionCount; ++i) {
        if (!LoadFixupArray(Reader, SectionRecord(*File, i), File->IsByteReversed, &fixups[i])) {
            return releaseAll();
        }
    }
    // Starts only after every section is loaded; a target loaded later would have been written as
    // null. The arrays are kept afterwards because marshalling applies them again.
    for (s32 i = 0; i < sectionCount; ++i) {
        if (!FixupFileSectionPhase1(File, i, fixups[i])) {
            MarrowFileError("ReadEntireFileFromReader: Failed to fix up section: %d", i);
            return releaseAll();
        }
    }
    if (File->IsByteReversed) {
        // The blocks stay where they are while sections are marshalled.
        const memory_ranges ranges = memory_ranges::ForFile(*File);
        // Phase 1 has finished for all sections by now, which matters because a record's type
        // definition may lie in a different section from its objects.
        for (s32 i = 0; i < sectionCount; ++i) {
            mrw_mixed_marshalling_fixup* marshalls = nullptr;
            if (!LoadMarshallingArray(Reader, SectionRecord(*File, i), true, &marshalls)) {
                MarrowFileError("ReadEntireFile: unable to load marshalling array for section: %d", i);
                return releaseAll();
            }
            bool marshalled = MarshallSection(File, i, fixups[i], marshalls, &ranges);
            // Freed before the result is tested, because releaseAll knows only the pointer
            // fix-ups.
            MarrowDeallocate(marshalls);
            if (!marshalled) {
                MarrowFileError("ReadEntireFileFromReader: Failed to marshall section: %d", i);
                return releaseAll();
            }
        }
    }
    // Reversed files are checked after marshalling, when their values are in host order.
    if (!CheckFileTree(File)) {
        return releaseAll();
    }
    ReleaseFixupArrays(sectionCount, reinterpret_cast<void**>(fixups));
    return File;
}

// Clears both results first, then resolves each root on its own: one may be null while the other
// is found.
void GetDataTreeFromFile(const file* File, variant* Result) {
    MarrowNotNull(Result, "Result", );
    Result->Type = nullptr;
    Result->Object = nullptr;
    MarrowNotNull(File, "File", );
    MarrowNotNull(File->Header, "File.Header", );
    // Checks the index before using it to reach the section's record. A section that is not loaded
    // passes these tests but decodes to null.
    auto resolve = [&](const mrw_reference& Reference) -> void* {
        if (Reference.SectionIndex >= u32(File->SectionCount) ||
            Reference.Offset > SectionRecord(*File, s32(Reference.SectionIndex)).ExpandedSize) {
            return nullptr;
        }
        return DecodeMRWReference(File->Sections, Reference);
    };
    Result->Type = static_cast<const data_type_definition*>(resolve(File->Header->RootObjectTypeDefinition));
    Result->Object = resolve(File->Header->RootObject);
}

u32 GetFileTypeTag(const file* File) {
    MarrowNotNull(File, "File", 0);
    MarrowNotNull(File->Header, "File.Header", 0);
    return File->Header->TypeTag;
}

marrow_file_info* GetFileInfo(file* File) {
    MarrowNotNull(File, "File", nullptr);
    variant root{};
    GetDataTreeFromFile(File, &root);
    // With an equal tag no copy is made: the result lies in a loaded section and ends when that
    // section is freed.
    if (GetFileTypeTag(File) == MarrowThisPlatformTypeTag) {
        return static_cast<marrow_file_info*>(root.Object);
    }
    // Converted once and kept for later calls; FreeFile releases the buffer. If the conversion
    // gives null, the next call tries again.
    if (!File->ConversionBuffer) {
        MarrowFileWarning(
            "File has run-time type tag of 0x%x, which doesn't match this version of Marrow (0x%x).  Automatic "
            "conversion will be attempted.",
            GetFileTypeTag(File), MarrowThisPlatformTypeTag);
        // The new tree shares unchanged sub-trees, strings and legacy curve
        // arrays with the loaded sections, which must stay loaded.
        File->ConversionBuffer =
            ConvertTreeInRanges(root.Type, root.Object, FileInfoType, memory_ranges::ForFile(*File));
    }
    return static_cast<marrow_file_info*>(File->ConversionBuffer);
}

s32 GetFileSectionOfLoadedObject(const file* File, const void* Address) {
    if (!File || !File->Header) {
        return -1;
    }
    auto address = reinterpret_cast<std::uintptr_t>(Address);
    for (s32 i = 0; i < File->SectionCount; ++i) {
        auto start = reinterpret_cast<std::uintptr_t>(File->Sections[i]);
        // Half-open: a section of 256 bytes owns offsets 0 to 255, not 256. Testing start <=
        // address first keeps the subtraction from wrapping.
        if (start && start <= address && address - start < SectionRecord(*File, i).ExpandedSize) {
            return i;
        }
    }
    return -1;
}

// Empties the slot, so the section can be read again later. Its pointers must then be fixed up
// anew, and so must those of other sections that point into it.
void FreeFileSection(file* File, s32 SectionIndex) {
    if (!CheckFileAndIndex(File, SectionIndex)) {
        return;
    }
    // A block supplied through ReadFileSectionInPlace is only forgotten here; its owner frees it.
    if (File->Sections[SectionIndex] && !File->IsUserMemory[SectionIndex]) {
        MarrowDeallocate(File->Sections[SectionIndex]);
    }
    File->IsUserMemory[SectionIndex] = false;
    File->Marshalled[SectionIndex] = false;
    File->Sections[SectionIndex] = nullptr;
}

void FreeAllFileSections(file* File) {
    if (!File) {
        return;
    }
    for (s32 i = 0; i < File->SectionCount; ++i) {
        FreeFileSection(File, i);
    }
}

void FreeFile(file* File) {
    if (!File) {
        return;
    }
    // The sections go first: freeing them reads the header and the arrays in File's own block.
    // File goes last because its fields name the other blocks; the magic copy and per-section
    // arrays are released with it.
    FreeAllFileSections(File);
    MarrowDeallocate(File->Header);
    MarrowDeallocate(File->ConversionBuffer);
    MarrowDeallocate(File);
}

}  // namespace marrow
