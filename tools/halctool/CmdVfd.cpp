// halctool vfd build DESC.xml OUT.vfd: writes a UI font descriptor from
// <font version size> with <skip>, <tag>, <page name/> and <glyph .../>
// children, counts from the elements. Glyphs stay in document order, except
// in versions 4 and 5, whose readers take them only in code order: there
// they are sorted by code (equal codes keep their order).
// halctool vfd dump FILE: loads FILE as the middleware does (pages named,
// not opened) and prints header, pages and glyphs; a file cut short of its
// records, or with bytes after them, is refused.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/xml/XmlDocument.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"
#include "ui_middleware/Engine.h"
#include "ui_middleware/FileReader.h"
#include "ui_middleware/FontDescriptor.h"
#include "ui_middleware/ResourceManager.h"

namespace {

using Bytes = std::vector<u8>;

// Low byte first, as DescribedLength reads it back: 0x1234 goes out as 34 12. Bits above the
// sixteenth are dropped silently, so callers check the range first.
void PutU16(Bytes& out, unsigned v) {
    out.push_back(u8(v));
    out.push_back(u8(v >> 8));
}
void PutU32(Bytes& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
// Stores the float's own bit pattern, so no precision is lost. Going through PutU32 fixes the byte
// order whatever the host's is.
void PutF32(Bytes& out, float f) {
    u32 bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

// Base 0 lets a description write 65, 0x41 or 0101 for the same value; a leading zero therefore
// means octal. The whole text must be consumed, and out keeps its old value on failure.
bool Number(const XmlElement* e, const char* name, long low, long high, long& out) {
    const char* text = e->GetAttributeValue(name);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale error would make a good number
    // fail.
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (*text == 0 || *end != 0 || errno != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// Unlike Number, this writes out even when it returns false, so the value may be used only after a
// true result.
bool Float(const XmlElement* e, const char* name, float& out) {
    const char* text = e->GetAttributeValue(name);
    char* end = nullptr;
    out = std::strtof(text, &end);
    return *text != 0 && *end == 0;
}

// Appends to out, so several <skip> or <tag> elements join up in document order. Whitespace is
// dropped before digits are paired: "0 A1 b" gives the bytes 0A 1B. All checks come before the
// first push, so a refused text adds nothing; an empty text succeeds with no bytes.
bool Hex(const char* text, Bytes& out) {
    std::string digits;
    for (const char* p = text; *p != 0; ++p) {
        if (std::isspace(u8(*p))) continue;
        if (!std::isxdigit(u8(*p))) return false;
        digits += *p;
    }
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) out.push_back(u8(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return true;
}

int Build(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 2) return halctool::Usage("vfd");
    const char* in = argv[0];
    Bytes text;
    if (!halctool::ReadHostFile(in, text)) return halctool::Fail("%s: cannot read", in);
    const std::string problem = halctool::XmlProblem(text);
    if (!problem.empty()) return halctool::Fail("%s: %s", in, problem.c_str());
    char* owned = new char[text.size() + 1];
    std::memcpy(owned, text.data(), text.size());
    // XmlDocument is given no length, and the bytes read from the file carry no terminator, hence
    // the one extra byte.
    owned[text.size()] = 0;
    XmlDocument document(owned);
    const XmlElement* font = document.GetRootElement();
    // The parse error is tested first, so the root's name is not looked at after a failed parse.
    if (document.HasParseError() || std::strcmp(font->GetName(), "font") != 0) {
        return halctool::Fail("%s: not a <font> description", in);
    }
    long version = 0, size = 0;
    // The limits are those of the header fields: one byte for the version, two for the size.
    if (!Number(font, "version", 0, 255, version) || !Number(font, "size", 0, 65535, size)) {
        return halctool::Fail("%s: <font> needs version 0-255 and size 0-65535", in);
    }
    Bytes skip, tag, names;
    // 2 bytes of code, 1 of page, 4 floats of 4 bytes and 4 coordinates of 2 bytes: 2 + 1 + 16 + 8
    // = 27. DescribedLength uses the same number and must change with it.
    constexpr size_t kGlyphBytes = 27;
    std::vector<std::array<u8, kGlyphBytes>> glyphs;
    long pages = 0, glyphCount = 0;
    for (u32 i = 0; i < font->GetNumChildren(); ++i) {
        const XmlElement* e = font->GetChild(i);
        const char* name = e->GetName();
        if (*name == 0) continue;  // text between elements
        // The version is part of the test, so a <skip> below version 2, or a <tag> below 3, falls
        // through to the last branch and is refused. The format has no field for it there.
        if (std::strcmp(name, "skip") == 0 && version >= 2) {
            if (!Hex(e->GetValue(), skip)) return halctool::Fail("%s: <skip> is not hex", in);
        } else if (std::strcmp(name, "tag") == 0 && version >= 3) {
            if (e->HasAttribute("file")) {
                Bytes file;
                if (!halctool::ReadHostFile(e->GetAttributeValue("file"), file)) {
                    return halctool::Fail("%s: cannot read tag file '%s'", in, e->GetAttributeValue("file"));
                }
                tag.insert(tag.end(), file.begin(), file.end());
            } else if (!Hex(e->GetValue(), tag)) {
                return halctool::Fail("%s: <tag> is not hex", in);
            }
        } else if (std::strcmp(name, "page") == 0) {
            const char* page = e->GetAttributeValue("name");
            // The + 1 copies the terminating zero too. Names are stored back to back with no
            // lengths, and that zero is all that separates them.
            names.insert(names.end(), page, page + std::strlen(page) + 1);
            ++pages;
        } else if (std::strcmp(name, "glyph") == 0) {
            long code, page, x, y, w, h;
            float s0, t0, s1, t1;
            if (!Number(e, "code", 0, 65535, code) || !Number(e, "page", 0, 255, page) || !Float(e, "s0", s0) ||
                !Float(e, "t0", t0) || !Float(e, "s1", s1) || !Float(e, "t1", t1) ||
                !Number(e, "x", -32768, 32767, x) || !Number(e, "y", -32768, 32767, y) ||
                !Number(e, "w", -32768, 32767, w) || !Number(e, "h", -32768, 32767, h)) {
                return halctool::Fail("%s: <glyph> needs code page s0 t0 s1 t1 x y w h", in);
            }
            Bytes record;
            PutU16(record, unsigned(code));
            record.push_back(u8(page));
            for (float f : {s0, t0, s1, t1}) PutF32(record, f);
            // Negative values are stored in two's complement: -2 becomes 0xFFFE and goes out as FE
            // FF. The order of the list is the order in the file.
            for (long v : {x, y, w, h}) PutU16(record, unsigned(v) & 0xFFFF);
            glyphs.emplace_back();
            // The record holds exactly kGlyphBytes bytes by now. A field added above without
            // raising the constant would make this copy run past the array.
            std::copy(record.begin(), record.end(), glyphs.back().begin());
            ++glyphCount;
        } else {
            return halctool::Fail("%s: unexpected <%s> in a version %ld font", in, name, version);
        }
    }
    // The counts go into fields of one, two and two bytes. Without this check 256 pages would be
    // written as 0 and the names would be taken for glyphs.
    if (pages > 255 || glyphCount > 65535 || skip.size() > 65535) {
        return halctool::Fail("%s: too many pages, glyphs or skipped bytes", in);
    }
    if (version == 4 || version == 5) {
        // Rebuilds the code from the record's first two bytes. Comparing the raw bytes would sort
        // wrongly: 0x0100 is stored as 00 01 and would come before 0x0041, stored as 41 00.
        auto code = [](const std::array<u8, kGlyphBytes>& g) { return unsigned(g[0]) | unsigned(g[1]) << 8; };
        std::stable_sort(glyphs.begin(), glyphs.end(), [&](const auto& a, const auto& b) { return code(a) < code(b); });
    }
    Bytes out;
    // The fixed header is six bytes: version, size, pages, glyphs. Version 4, size 12, one page
    // and two glyphs give 04 0C 00 01 02 00.
    out.push_back(u8(version));
    PutU16(out, unsigned(size));
    out.push_back(u8(pages));
    PutU16(out, unsigned(glyphCount));
    // From version 2 on the length is written even when there is nothing to skip, and likewise the
    // tag's from version 3. A version 3 font with neither has six zero bytes here.
    if (version >= 2) {
        PutU16(out, unsigned(skip.size()));
        out.insert(out.end(), skip.begin(), skip.end());
    }
    if (version >= 3) {
        PutU32(out, u32(tag.size()));
        out.insert(out.end(), tag.begin(), tag.end());
    }
    out.insert(out.end(), names.begin(), names.end());
    for (const auto& g : glyphs) out.insert(out.end(), g.begin(), g.end());
    // Writing comes last, after every check, so a faulty description leaves an existing output
    // file untouched.
    if (!halctool::WriteHostFile(argv[1], out.data(), out.size())) return halctool::Fail("%s: cannot write", argv[1]);
    return 0;
}

// The tool's game side: host files read whole, textures that load nothing.
class HostFileReader : public vesk::FileReader {
public:
    vesk::Result Open(const char* path) override {
        return halctool::ReadHostFile(path, m_bytes) ? vesk::Result::kOk : vesk::Result(vesk::Result::kOpenFailed);
    }
    // No read position is kept: every call copies from the first byte. A request beyond the file
    // is cut to its length and still succeeds, so 100 bytes asked of a 40-byte file give 40, and
    // bytesRead tells the caller.
    vesk::Result Read(unsigned char* destination, unsigned long size, unsigned long& bytesRead) override {
        bytesRead = size < m_bytes.size() ? size : m_bytes.size();
        std::memcpy(destination, m_bytes.data(), bytesRead);
        return vesk::Result::kOk;
    }
    vesk::Result GetFileSize(unsigned long& size) const override {
        size = m_bytes.size();
        return vesk::Result::kOk;
    }

private:
    Bytes m_bytes;
};

// Load reports success without touching the path, so a font can be dumped where its page images
// are absent. With nothing decoded, the size is given as 0 by 0.
class NamedTexture : public vesk::Texture {
public:
    vesk::Result Load(const char*) override { return vesk::Result::kOk; }
    vesk::Result GetSize(unsigned long& width, unsigned long& height) const override {
        width = height = 0;
        return vesk::Result::kOk;
    }
};

// Each Delete matches the plain new in its Make method; changing how one allocates means changing
// the other.
class ToolFactory : public vesk::Factory {
public:
    vesk::FileReader* MakeFileReader() const override { return new HostFileReader; }
    vesk::Texture* MakeTexture() const override { return new NamedTexture; }
    void Delete(vesk::FileReader* o) const override { delete o; }
    void Delete(vesk::Texture* o) const override { delete o; }
};

void* ToolAlloc(std::uint32_t size, std::uint32_t alignment, vesk::Player*, const vesk::Engine::AllocInfo&) {
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
    // bytes at alignment 16 become 32. The alignment must not be zero, as it is the divisor. Such
    // blocks are released with std::free, as ToolFree does.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void ToolFree(void* block) { std::free(block); }

// The length the header's counts give the file: its sections end to end, and
// never less than the 8 bytes every font descriptor has. 0 when the file
// ends inside them.
size_t DescribedLength(const Bytes& file) {
    if (file.size() < 8) return 0;
    const unsigned version = file[0], pages = file[3], glyphCount = file[4] | file[5] << 8;
    size_t at = 6;
    // Compares with the bytes left instead of adding n to at, so a huge length from the file
    // cannot wrap around. This relies on at never passing the file's end, which is why each step
    // asks before it advances.
    auto need = [&](size_t n) { return n <= file.size() - at; };
    if (version >= 2) {
        if (!need(2)) return 0;
        const size_t skipped = file[at] | file[at + 1] << 8;
        at += 2;
        if (!need(skipped)) return 0;
        at += skipped;
    }
    if (version >= 3) {
        if (!need(4)) return 0;
        // The casts matter for the top byte: as a plain int, a value of 0x80 or more shifted by 24
        // would reach the sign bit.
        const size_t tagSize = u32(file[at]) | u32(file[at + 1]) << 8 | u32(file[at + 2]) << 16 | u32(file[at + 3]) << 24;
        at += 4;
        if (!need(tagSize)) return 0;
        at += tagSize;
    }
    for (unsigned i = 0; i < pages; ++i) {
        const void* end = std::memchr(file.data() + at, 0, file.size() - at);
        if (end == nullptr) return 0;
        // Continues just past the terminator: a five-letter name at offset 12 has its zero at 17,
        // so the next starts at 18. A name with no zero before the end of the file counts as cut
        // short.
        at = size_t(static_cast<const u8*>(end) - file.data()) + 1;
    }
    if (!need(size_t(glyphCount) * 27)) return 0;
    // A version 1 font without pages or glyphs ends at 6, but the result is 8. The size test at
    // the top ensures that this never exceeds the file's length.
    return std::max<size_t>(at + size_t(glyphCount) * 27, 8);
}

int Dump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("vfd");
    const char* path = argv[0];
    // Static, because the engine is handed its address and may use it until Shutdown.
    static const ToolFactory factory;
    vesk::Engine::SetFactory(&factory);
    vesk::Engine::SetMemAllocHook(&ToolAlloc, &ToolFree);
    if (vesk::Engine::Start().HasFailed()) return halctool::Fail("%s: the UI middleware did not start", path);
    int status = 0;
    {
        // The inner block makes font, manager and player go, in that order, before Shutdown runs.
        // For the same reason failures in it set status instead of returning.
        vesk::Player player;
        vesk::ResourceManager manager(&player);
        VeskGear::RefCountedPtr<vesk::FontDescriptor> font =
            vesk::ResourceLoader(&player, nullptr).GetSharedResource<vesk::FontDescriptor>(path, vesk::Player::kFontDescriptor);
        manager.AddResource(font.GetPtr(), nullptr);
        if (font->GetLoadStatus() != vesk::Resource::kLoaded) {
            // A nonzero parse result means the contents were rejected and is shown to the user;
            // zero is reported as a file that could not be read.
            int result = font->GetParseResult();
            status = result != 0 ? halctool::Fail("%s: not a font descriptor (%d)", path, result)
                                 : halctool::Fail("%s: cannot be read", path);
        } else if (Bytes file; !halctool::ReadHostFile(path, file) || DescribedLength(file) != file.size()) {
            // The middleware reads a cut file on from its first byte again
            // and never looks past its records: a reader tool must.
            status = DescribedLength(file) == 0
                         ? halctool::Fail("%s: the file ends inside its records", path)
                         : halctool::Fail("%s: %zu bytes follow the font's records", path,
                                          file.size() - DescribedLength(file));
        } else {
            // Of the tag only the length is printed, as the last number.
            std::printf("vfd %u %u %u %u %u\n", font->GetVersion(), font->GetFontSize(), font->GetTextureCount(),
                        font->GetGlyphCount(), unsigned(font->GetFontTagSize()));
            for (unsigned i = 0; i < font->GetTextureCount(); ++i) {
                std::printf("page %u %s\n", i, font->GetPage(i)->GetKey().GetRequestedName());
            }
            for (unsigned i = 0; i < font->GetGlyphCount(); ++i) {
                const vesk::GlyphDescriptor& g = font->GetGlyphAt(i);
                // Nine significant digits are enough to get the same float back, so 0.1 prints as
                // 0.100000001 and can be put into a description unchanged.
                std::printf("glyph %u %u %.9g %.9g %.9g %.9g %d %d %d %d\n", g.code, g.page, double(g.s0),
                            double(g.t0), double(g.s1), double(g.t1), g.x, g.y, g.width, g.height);
            }
        }
    }
    vesk::Engine::Shutdown();
    return status;
}

int VfdCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("vfd");
    // The subcommand's name is taken off, so Build and Dump count only their own arguments.
    if (std::strcmp(argv[0], "build") == 0) return Build(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "dump") == 0) return Dump(argc - 1, argv + 1);
    return halctool::Usage("vfd");
}

}  // namespace

HALCTOOL_COMMAND("vfd",
                 "  vfd build DESC.xml OUT.vfd   writes a UI font descriptor from its XML description\n"
                 "  vfd dump FILE                prints a font descriptor as the UI middleware loads it",
                 VfdCommand);
