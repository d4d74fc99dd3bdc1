/*
 * Reads a bitmap font from a shared buffer and finds glyphs by character code. OnLoadComplete
 * drives the parse in file order: ReadHeader, the page names, then ReadGlyphs, all drawing on one
 * stream and on m_left, the count of unread bytes. The glyph table is sorted and indexed at the
 * end of that, and GetGlyph searches the index without touching the file again.
 */
#include "ui_middleware/FontDescriptor.h"

#include <cstring>

#include "ui_middleware/gear/Introsort.h"

namespace vesk {

namespace {

constexpr std::uint32_t kHeaderBytes = 8;
// 2 bytes of code, 1 of page, four 4-byte floats and four 2-byte numbers: 2 + 1 + 16 + 8 = 27.
constexpr std::uint32_t kGlyphBytes = 27;
constexpr std::uint32_t kMaxNameBytes = 4096;
constexpr unsigned kRunShift = 6;  // runs of 64 codes
// 1,024 runs plus one closing entry, so the last run also finds its end in the entry after it.
constexpr unsigned kRunStarts = (65536 >> kRunShift) + 1;  // before the codes in m_codes

// Put together byte by byte, low byte first, so the fields need no alignment.
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
float F32(const unsigned char* p) {
    std::uint32_t bits = U32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

FontDescriptor::~FontDescriptor() {
    m_buffer = {};
    FreeAll();
}

void FontDescriptor::FreeAll() {
    MemAllocStub::Free(m_fontTag);
    m_fontTag = nullptr;
    m_fontTagSize = 0;
    m_glyphs.Clear();
    m_codes.Clear();
    m_pages.Clear();
}

void FontDescriptor::StartLoad(ResourceLoader& loader) {
    m_buffer = loader.GetSharedResource<SharedBuffer>(GetKey());
}

void FontDescriptor::OnLoadComplete(ResourceLoader& loader) {
    if (m_buffer.GetPtr() == nullptr) return;
    MemoryStream stream;
    stream.SetData(m_buffer);
    m_left = m_buffer->GetSize();
    Result result = ReadHeader(&stream);
    if (!result.HasFailed()) {
        m_pages.Init(m_textureCount);
        for (unsigned page = 0; page < m_textureCount && !result.HasFailed(); ++page) {
            char name[kMaxNameBytes];
            std::uint32_t length = 0;
            for (;;) {
                // The limit includes the final zero, so a name has at most 4,095 characters. A
                // file that ends inside a name fails the same way.
                if (length == kMaxNameBytes || !Take(&stream, &name[length], 1)) {
                    result = Result::kBadFontDescriptor;
                    break;
                }
                if (name[length++] == 0) break;
            }
            if (!result.HasFailed()) m_pages[page] = loader.GetSharedResource<SharedTexture>(name, Player::kTexture);
        }
    }
    if (!result.HasFailed()) result = ReadGlyphs(&stream);
    m_parseResult = result;
    if (result.HasFailed()) SetLoadStatus(Resource::kFailed);
    // Names, tag and glyphs have been copied out by now, so the file's buffer can go; a later run
    // sees it null and returns.
    m_buffer = {};
}

void FontDescriptor::OnLoadError() {
    // m_parseResult is left alone, so the reason for a failed parse can still be read.
    m_fontSize = 0;
    m_glyphCount = 0;
    m_textureCount = 0;
    m_version = 0;
    FreeAll();
    m_buffer = {};
}

bool FontDescriptor::Take(MemoryStream* stream, void* out, std::uint32_t n) {
    // Tested before the stream is touched; a refused read leaves m_left as it was.
    if (n > m_left) return false;
    if (n != 0 && stream->Read(out, n) != n) return false;
    m_left -= n;
    return true;
}

Result FontDescriptor::ReadHeader(MemoryStream* stream) {
    unsigned char header[kHeaderBytes];
    // Eight bytes must remain although six are read here, so a shorter file is refused even for
    // version 1.
    if (m_left < kHeaderBytes || !Take(stream, header, 6)) return Result::kBadFontDescriptor;
    std::uint8_t version = header[0];
    // The unsigned wrap makes one test do for both ends: versions 1 to 5 give 0 to 4, while 0
    // gives 255 and is refused.
    if (std::uint8_t(version - 1) > 4) return kBadVersion;
    m_version = version;
    m_fontSize = U16(header + 1);
    m_textureCount = header[3];
    m_glyphCount = U16(header + 4);
    if (version >= 2) {
        if (!Take(stream, header, 2)) return Result::kBadFontDescriptor;
        std::uint16_t skip = U16(header);
        if (skip > m_left || stream->Skip(skip) != skip) return Result::kBadFontDescriptor;
        m_left -= skip;
    }
    if (version >= 3) {
        if (!Take(stream, header, 4)) return Result::kBadFontDescriptor;
        std::uint32_t tagSize = U32(header);
        // Checked before allocating: a length is no reason to take memory.
        if (tagSize > m_left) return Result::kBadFontDescriptor;
        unsigned char* tag = nullptr;
        if (tagSize != 0) {
            tag = static_cast<unsigned char*>(MemAllocStub::AllocAligned(tagSize, 8, nullptr, nullptr, 0));
            if (tag == nullptr) return Result::kFailed;
            if (!Take(stream, tag, tagSize)) {
                // The tag is not yet a member, so FreeAll would not release it.
                MemAllocStub::Free(tag);
                return Result::kBadFontDescriptor;
            }
        }
        MemAllocStub::Free(m_fontTag);
        m_fontTag = tag;
        m_fontTagSize = tagSize;
    }
    return Result::kOk;
}

Result FontDescriptor::ReadGlyphs(MemoryStream* stream) {
    m_codes.Clear();  // filled once the table is whole and sorted
    // The count is the file's word: the records must be there before the
    // table is made.
    if (std::uint64_t(m_glyphCount) * kGlyphBytes > m_left) return Result::kBadFontDescriptor;
    m_glyphs.Init(m_glyphCount);
    const bool sorted = m_version >= 4;
    std::uint16_t previous = 0;
    for (unsigned i = 0; i < m_glyphCount; ++i) {
        unsigned char r[kGlyphBytes];
        if (!Take(stream, r, kGlyphBytes)) return Result::kBadFontDescriptor;
        GlyphDescriptor& g = m_glyphs[i];
        g.code = U16(r);
        // Equal codes are allowed; a falling one is refused, because the search relies on the
        // order.
        if (sorted && g.code < previous) return Result::kBadFontDescriptor;
        g.page = r[2];
        if (g.page >= m_textureCount) return Result::kBadFontDescriptor;
        g.s0 = F32(r + 3);
        g.t0 = F32(r + 7);
        g.s1 = F32(r + 11);
        g.t1 = F32(r + 15);
        auto x = std::int16_t(U16(r + 19));
        auto y = std::int16_t(U16(r + 21));
        g.width = std::int16_t(U16(r + 23));
        g.height = std::int16_t(U16(r + 25));
        if (g.width < 0 || g.height < 0) return Result::kBadFontDescriptor;
        g.x = std::int16_t(x - 2);
        g.y = std::int16_t(y - 2);
        previous = g.code;
    }
    if (!sorted && m_glyphCount != 0) {
        auto less = [](const GlyphDescriptor& a, const GlyphDescriptor& b) { return a.code < b.code; };
        long depth = 0;
        // Counts the halvings down to 1: 1000 glyphs give 9, so the sort's depth limit is 18.
        for (long n = m_glyphCount; n > 1; n >>= 1) ++depth;
        VeskGear::Private::IntrosortLoop(m_glyphs.begin(), m_glyphs.end(), 2 * depth, less);
        VeskGear::Private::FinalInsertionSort(m_glyphs.begin(), m_glyphs.end(), less);
    }
    if (m_glyphCount != 0) {
        m_codes.Init(kRunStarts + m_glyphCount);
        for (unsigned i = 0; i < m_glyphCount; ++i) {
            m_codes[kRunStarts + i] = m_glyphs[i].code;
            // Counts each glyph one slot after its run, which needs the slots to start at zero.
            // Codes 65, 66 and 130 lie in runs 1, 1 and 2, so slot 2 becomes 2 and slot 3 becomes
            // 1.
            ++m_codes[(m_glyphs[i].code >> kRunShift) + 1];
        }
        // Running sums turn counts into starts: in that example slots 1, 2 and 3 become 0, 2 and
        // 3, so run 1 is glyphs 0 to 1 and run 2 is glyph 2. The total is at most 65,535 and fits
        // 16 bits.
        for (unsigned i = 1; i < kRunStarts; ++i) m_codes[i] = std::uint16_t(m_codes[i] + m_codes[i - 1]);
    }
    return Result::kOk;
}

Texture* FontDescriptor::GetTexture(unsigned char index) const {
    const SharedTexture* page = m_pages[index].GetPtr();
    return page != nullptr ? page->GetTexture() : nullptr;
}

const GlyphDescriptor* FontDescriptor::GetGlyph(unsigned short code) const {
    // Covers a font without glyphs and a table that failed; the subtraction below would wrap on an
    // empty index.
    if (m_codes.Size() == 0) return nullptr;
    const std::uint16_t* codes = m_codes.begin() + kRunStarts;
    const unsigned long count = m_codes.Size() - kRunStarts;
    // The codes of code's run, then the first of them not below code,
    // without branches on the data.
    const std::uint16_t* first = codes + m_codes[code >> kRunShift];
    const std::uint16_t* end = codes + m_codes[(code >> kRunShift) + 1];
    // An empty run has no element for the search to read.
    if (first == end) return nullptr;
    // Ends on the last code below the wanted one, or on the run's first. For 70 in 65, 66, 70 it
    // stops at 66, and the step after the loop moves on to 70.
    for (unsigned long length = static_cast<unsigned long>(end - first); length > 1;) {
        const unsigned long half = length / 2;
        first = first[half] < code ? first + half : first;
        length -= half;
    }
    if (*first < code) ++first;
    if (first == end || *first != code) return nullptr;
    const unsigned long found = static_cast<unsigned long>(first - codes);
    // The first test keeps codes[found + 1] inside the table when the match is the last glyph.
    if (found + 1 == count || codes[found + 1] != code) return &m_glyphs[found];
    // Equal codes: the glyph the halving search meets first, as it always was.
    long low = 0;
    long high = long(count) - 1;
    // Searches the whole table, not just the run, since the middle it meets first depends on the
    // bounds. With codes 7, 7, 7 the run search finds index 0, but this returns index 1.
    while (low <= high) {
        long mid = low + (high - low) / 2;
        if (codes[mid] < code) {
            low = mid + 1;
        } else if (codes[mid] > code) {
            high = mid - 1;
        } else {
            return &m_glyphs[std::size_t(mid)];
        }
    }
    return nullptr;
}

}  // namespace vesk
