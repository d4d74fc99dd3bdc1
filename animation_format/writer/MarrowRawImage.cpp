/*
 * Flattens an object tree into one block of memory whose pointers are offsets from its start.
 * WriteMarrowRawImage has WriteMarrowFile produce a file with default options, then
 * RawImageFromNativeFile reads that file's header, its single section and its fix-up list. The
 * fix-ups tell which bytes are pointers, so they drive the rewriting.
 */
#include "animation_format/writer/MarrowRawImage.h"

#include <cstring>

#include "animation_format/MarrowFileFormat.h"
#include "animation_format/MarrowStoredStructures.h"

namespace marrow {
namespace {

// Copies instead of casting, so the offset needs no alignment; the value is read in this machine's
// byte order.
u32 Word(const std::vector<u8>& Bytes, std::size_t At) {
    u32 v;
    std::memcpy(&v, Bytes.data() + At, 4);
    return v;
}

}  // namespace

// A native one-section file turned into a raw image: a copy of the root
// first, then the section's bytes, every pointer slot holding its target's
// offset in the image (0 for null).
bool RawImageFromNativeFile(const std::vector<u8>& File, std::vector<u8>* Image, std::string* Error) {
    constexpr std::size_t HeaderAt = sizeof(mrw_file_magic_value);
    const u32 arrayAt = u32(HeaderAt) + Word(File, HeaderAt + 12);
    const u32 count = Word(File, HeaderAt + 16);
    const u32 rootSection = Word(File, HeaderAt + 28);
    const u32 root = Word(File, HeaderAt + 32);
    const u32 rootSize = u32(GetTotalObjectSize(FileInfoType));
    const u32 prefix = (rootSize + 15u) & ~15u;  // keeps every offset's alignment
    mrw_section section;
    std::memcpy(&section, File.data() + arrayAt, sizeof section);
    // The sums are widened to 64 bits so that large offsets cannot wrap around and pass.
    if (count != 1 || rootSection != 0 || section.Compression != NoCompression ||
        u64(section.DataOffset) + section.ExpandedSize > File.size() || u64(root) + rootSize > section.ExpandedSize) {
        *Error = "the tree does not fit one raw image";
        return false;
    }
    Image->assign(prefix + section.ExpandedSize, 0);
    std::memcpy(Image->data() + prefix, File.data() + section.DataOffset, section.ExpandedSize);
    // The root now exists twice, here and in its place after the prefix, so references to it still
    // resolve.
    std::memcpy(Image->data(), File.data() + section.DataOffset + root, rootSize);
    for (u32 i = 0; i < section.PointerFixupArrayCount; ++i) {
        mrw_pointer_fixup fixup;
        std::memcpy(&fixup, File.data() + section.PointerFixupArrayOffset + 12 * i, sizeof fixup);
        if (fixup.To.SectionIndex != 0 || u64(fixup.FromOffset) + 8 > section.ExpandedSize) {
            *Error = "a reference cannot be stored in a raw image";
            return false;
        }
        // With a prefix of 112, section offset 0 becomes 112 and cannot be confused with null.
        const u64 offset = u64(fixup.To.Offset) + prefix;
        std::memcpy(Image->data() + prefix + fixup.FromOffset, &offset, 8);
        // Slots inside the root are patched in its leading copy too; comparing with root first
        // keeps the unsigned subtraction from wrapping.
        if (fixup.FromOffset >= root && fixup.FromOffset - root + 8 <= rootSize) {
            std::memcpy(Image->data() + (fixup.FromOffset - root), &offset, 8);
        }
    }
    return true;
}

bool WriteMarrowRawImage(const variant& Root, std::vector<u8>* Result, std::string* Error) {
    file_writer_options options;
    std::vector<u8> file;
    return WriteMarrowFile(Root, options, &file, Error) && RawImageFromNativeFile(file, Result, Error);
}

}  // namespace marrow
