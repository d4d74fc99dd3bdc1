/*
 * Implements the raw operations on the container: telling pointer size and byte order from the
 * magic record, locating the section array, turning section references into addresses, and
 * reversing bytes. The magic decides how the rest is read, so GetMagicValueProperties underlies
 * both the header-size query and the normalising of the record. Fix-up and marshalling work on a
 * table of section blocks: one writes addresses into a section, the other turns typed objects
 * using definitions found through the same table. Nothing is remembered between calls; the tables
 * are constant.
 */
#include "animation_format/MarrowFileFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "animation_format/MarrowDataType.h"
#include "platform/marrow/MarrowLog.h"

// HostOrder below is fixed to little-endian, so on another host Reversed would give the opposite
// answer.
static_assert(std::endian::native == std::endian::little, "this platform is little-endian");

namespace marrow {
namespace {

// A word whose bytes in memory are b0 b1 b2 b3 (the magic table lists bytes).
constexpr u32 W(u32 b0, u32 b1, u32 b2, u32 b3) { return b0 | b1 << 8 | b2 << 16 | b3 << 24; }

enum class byte_order { Little, Big };

// Ties a magic record to the pointer size, in bits, and the byte order of the files that carry it.
struct magic_value_properties {
    const mrw_file_magic_value* MagicValue;
    s32 PointerSize;
    byte_order Order;
};

// The four rows after the old value, in table order.
const magic_value_properties MagicValuePropertyList[] = {
    {&MRWFileMV_32Bit_LittleEndian, 32, byte_order::Little},
    {&MRWFileMV_32Bit_BigEndian, 32, byte_order::Big},
    {&MRWFileMV_64Bit_LittleEndian, 64, byte_order::Little},
    {&MRWFileMV_64Bit_BigEndian, 64, byte_order::Big},
};

// "Byte-reversed" in this code means different from this order, not big-endian as such.
constexpr byte_order HostOrder = byte_order::Little;
constexpr s32 HostPointerSize = 8 * sizeof(void*);

bool Reversed(byte_order Order) { return Order != HostOrder; }

u32 ByteSwap(u32 Value) { return __builtin_bswap32(Value); }

}  // namespace

const mrw_file_magic_value MRWFileMV_Old = {
    {W(0xCA, 0xB0, 0x67, 0xB8), W(0x0F, 0xB1, 0x6D, 0xF8), W(0x7E, 0x8C, 0x72, 0x84), W(0x1E, 0x00, 0x19, 0x5E)},
    0, 0, {0, 0}};
const mrw_file_magic_value MRWFileMV_32Bit_LittleEndian = {
    {W(0xC0, 0x6C, 0xDE, 0x29), W(0x2B, 0x53, 0xA4, 0xBA), W(0xA5, 0xB7, 0xF5, 0x25), W(0xEE, 0xE2, 0x66, 0xF6)},
    0, 0, {0, 0}};
const mrw_file_magic_value MRWFileMV_32Bit_BigEndian = {
    {W(0xB5, 0x95, 0x11, 0x0E), W(0x4B, 0xB5, 0xA5, 0x6A), W(0x50, 0x28, 0x28, 0xEB), W(0x04, 0xB3, 0x78, 0x25)},
    0, 0, {0, 0}};
const mrw_file_magic_value MRWFileMV_64Bit_LittleEndian = {
    {W(0x5E, 0x49, 0x9B, 0xE5), W(0x14, 0x1F, 0x63, 0x6F), W(0xA9, 0xEB, 0x13, 0x1E), W(0xC4, 0xED, 0xBE, 0x90)},
    0, 0, {0, 0}};
const mrw_file_magic_value MRWFileMV_64Bit_BigEndian = {
    {W(0xE3, 0xD4, 0x95, 0x31), W(0x62, 0x4F, 0xDC, 0x20), W(0x3A, 0xD0, 0x36, 0xCC), W(0x89, 0xFF, 0x82, 0xB1)},
    0, 0, {0, 0}};
const mrw_file_magic_value& MRWFileMV_ThisPlatform = MRWFileMV_64Bit_LittleEndian;

// Compares just the 16 magic bytes, not the size and format words after them. A match is either
// exact or has each of the four words byte-swapped, as 0x11223344 against 0x44332211.
// IsByteReversed may be null and is written only on a match.
bool DoesMagicValueMatch(const mrw_file_magic_value& A, const mrw_file_magic_value& B, bool* IsByteReversed) {
    if (std::memcmp(A.MagicValue, B.MagicValue, sizeof A.MagicValue) == 0) {
        if (IsByteReversed) {
            *IsByteReversed = false;
        }
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        if (A.MagicValue[i] != ByteSwap(B.MagicValue[i])) {
            return false;
        }
    }
    if (IsByteReversed) {
        *IsByteReversed = true;
    }
    return true;
}

// The old record is tested first because its byte order follows from how it matched, while the
// other rows carry theirs in the table. Both outputs are optional and stay unwritten when the
// magic is unknown, so callers set defaults beforehand.
bool GetMagicValueProperties(const mrw_file_magic_value* MagicValue, s32* PointerSize, bool* IsByteReversed) {
    if (!MagicValue) {
        MarrowLogError(FileReadingLogMessage, "%s is not allowed to be NULL", "MagicValue");
        return false;
    }
    bool wordReversed = false;
    if (DoesMagicValueMatch(*MagicValue, MRWFileMV_Old, &wordReversed)) {
        // Listed bytes: a big-endian writer; word-reversed: a little-endian one.
        if (PointerSize) {
            *PointerSize = 32;
        }
        if (IsByteReversed) {
            *IsByteReversed = Reversed(wordReversed ? byte_order::Little : byte_order::Big);
        }
        return true;
    }
    for (const magic_value_properties& row : MagicValuePropertyList) {
        if (DoesMagicValueMatch(*MagicValue, *row.MagicValue, nullptr)) {
            if (PointerSize) {
                *PointerSize = row.PointerSize;
            }
            if (IsByteReversed) {
                *IsByteReversed = Reversed(row.Order);
            }
            return true;
        }
    }
    MarrowLogWarning(FileReadingLogMessage, "Magic value (0x%x, 0x%x, 0x%x, 0x%x) doesn't match any known file format",
                     MagicValue->MagicValue[0], MagicValue->MagicValue[1], MagicValue->MagicValue[2],
                     MagicValue->MagicValue[3]);
    return false;
}

bool IsMarrowFile(const mrw_file_magic_value* MagicValue, u32* TotalHeaderSize, bool* IsByteReversed,
                  bool* IsPointerSizeDifferent) {
    s32 pointerSize = 0;
    bool reversed = false;
    if (!GetMagicValueProperties(MagicValue, &pointerSize, &reversed)) {
        return false;
    }
    if (IsByteReversed) {
        *IsByteReversed = reversed;
    }
    if (IsPointerSizeDifferent) {
        *IsPointerSizeDifferent = pointerSize != HostPointerSize;
    }
    // HeaderSize is stored in the file's order. A header with 8 sections takes 32 + 72 + 8 * 44 =
    // 456 bytes, 0x1C8; in a reversed file it reads as 0xC8010000 and is swapped back here.
    if (TotalHeaderSize) {
        *TotalHeaderSize = reversed ? ByteSwap(MagicValue->HeaderSize) : MagicValue->HeaderSize;
    }
    return true;
}

void GetThisPlatformProperties(s32* PointerSize, bool* IsByteReversed) {
    GetMagicValueProperties(&MRWFileMV_ThisPlatform, PointerSize, IsByteReversed);
}

// The key is relative to this host: (64, false) finds the 64-bit little-endian record and (32,
// true) the 32-bit big-endian one. A null MagicValue only asks whether a row exists.
bool GetMagicValueForPlatform(s32 PointerSize, bool IsByteReversed, mrw_file_magic_value* MagicValue) {
    for (const magic_value_properties& row : MagicValuePropertyList) {
        if (row.PointerSize == PointerSize && Reversed(row.Order) == IsByteReversed) {
            if (MagicValue) {
                *MagicValue = *row.MagicValue;
            }
            return true;
        }
    }
    return false;
}

// Replaces the old magic by the table's record of the same pointer size and order, so later
// lookups meet the listed form. Only the four magic words change; HeaderSize stays in the file's
// order, and an unknown magic is left as it is.
void NormalizeMagicValue(mrw_file_magic_value* MagicValue) {
    s32 pointerSize = 0;
    bool reversed = false;
    if (MagicValue && GetMagicValueProperties(MagicValue, &pointerSize, &reversed)) {
        mrw_file_magic_value listed;
        if (GetMagicValueForPlatform(pointerSize, reversed, &listed)) {
            std::memcpy(MagicValue->MagicValue, listed.MagicValue, sizeof listed.MagicValue);
        }
    }
}

// An index outside 0 to 7 gives a placeholder text instead of null, so the result can be printed
// directly. The strings are static and must not be freed.
const char* GetStandardSectionName(s32 SectionIndex) {
    static const char* const names[StandardSectionCount] = {
        "0 - StandardMainSection",           "1 - StandardRigidVertexSection",
        "2 - StandardRigidIndexSection",     "3 - StandardDeformableVertexSection",
        "4 - StandardDeformableIndexSection", "5 - StandardTextureSection",
        "6 - StandardDiscardableSection",    "7 - StandardUnloadedSection",
    };
    if (SectionIndex < 0 || SectionIndex >= StandardSectionCount) {
        MarrowLogError(FileReadingLogMessage, "%s %d is out of range [0, %d)", "SectionIndex", SectionIndex,
                       static_cast<int>(StandardSectionCount));
        return "(non-standard section)";
    }
    return names[SectionIndex];
}

// SectionArrayOffset is read as a host-order word, so a reversed header must be turned before this
// call. The result points into the header's block and lives as long as that does.
mrw_section* GetMRWSectionArray(mrw_file_header* Header) {
    return reinterpret_cast<mrw_section*>(reinterpret_cast<u8*>(Header) + Header->SectionArrayOffset);
}

const mrw_section* GetMRWSectionArray(const mrw_file_header* Header) {
    return reinterpret_cast<const mrw_section*>(reinterpret_cast<const u8*>(Header) + Header->SectionArrayOffset);
}

// The offset is added as it is. One equal to the section's size gives the address just past the
// block, which may be stored but not read through.
void* DecodeMRWReference(void* const* Sections, const mrw_reference& Reference) {
    u8* block = static_cast<u8*>(Sections[Reference.SectionIndex]);
    return block ? block + Reference.Offset : nullptr;
}

// The address comes from Sections, not from what the slot holds, so a second run gives the same
// pointers; marshalling relies on this. A record {16, {2, 64}} writes Sections[2] + 64 at byte 16
// of SectionData.
void MRWFixUp(u32 Count, const mrw_pointer_fixup* FixupArray, void* const* Sections, void* SectionData) {
    u8* data = static_cast<u8*>(SectionData);
    for (u32 i = 0; i < Count; ++i) {
        const mrw_pointer_fixup& fixup = FixupArray[i];
        // An unloaded target gives null, never a bare offset.
        WritePointerSlot(data + fixup.FromOffset, DecodeMRWReference(Sections, fixup.To));
    }
}

// Each definition is read in its loaded section while objects are turned, so its own words and
// pointers must already be in host form. Unlike MRWFixUp, this alters the values it finds and must
// run once per section.
void MRWMarshall(u32 Count, const mrw_mixed_marshalling_fixup* FixupArray, void* const* Sections, void* SectionData) {
    u8* data = static_cast<u8*>(SectionData);
    for (u32 i = 0; i < Count; ++i) {
        const mrw_mixed_marshalling_fixup& fixup = FixupArray[i];
        const auto* type = static_cast<const data_type_definition*>(DecodeMRWReference(Sections, fixup.Type));
        ReverseTypeArray(type, static_cast<s32>(fixup.Count), data + fixup.Offset);
    }
}

// Its own inverse for the same bounds. With Start16Bit 100, Start8Bit 110 and ExpandedSize 120,
// bytes 0 to 99 turn as words, 100 to 109 as pairs, and 110 to 119 stay.
void ReverseSection(u32 Start16Bit, u32 Start8Bit, u32 ExpandedSize, void* Data) {
    u8* data = static_cast<u8*>(Data);
    u32 end32 = std::min(Start16Bit, ExpandedSize);
    // If Start8Bit lies below Start16Bit, the max makes the 16-bit range empty instead of letting
    // it end before it starts.
    u32 end16 = std::max(end32, std::min(Start8Bit, ExpandedSize));
    Reverse32Words(data, end32, false);
    for (u32 i = end32; i + 2 <= end16; i += 2) {
        std::swap(data[i], data[i + 1]);
    }
}

// Words go through memcpy, so Data needs no alignment. Without IncludePartialWord the last Bytes %
// 4 bytes stay unchanged; with it, 7 bytes turn as one word followed by three bytes swapped end
// for end.
void Reverse32Words(void* Data, u32 Bytes, bool IncludePartialWord) {
    u8* data = static_cast<u8*>(Data);
    u32 i = 0;
    for (; i + 4 <= Bytes; i += 4) {
        u32 word;
        std::memcpy(&word, data + i, 4);
        word = ByteSwap(word);
        std::memcpy(data + i, &word, 4);
    }
    if (IncludePartialWord && i < Bytes) {
        // A partial word reverses as if the missing bytes were there.
        std::reverse(data + i, data + Bytes);
    }
}

}  // namespace marrow
