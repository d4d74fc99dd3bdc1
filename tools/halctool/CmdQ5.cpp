// halctool q5 info FILE, halctool q5 read FILE OUT [--level N]: engine texture
// files through the engine's own reader (every header field and level size is
// checked), texels decoded by the graphics stand-in's sampler.
// halctool q5 write IMAGE OUT [--format F] [--mips] [--block]: the engine's
// encoders and file writer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/files/MemoryFile.h"
#include "base/files/PathUtil.h"
#include "base/image/Image.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageWriter.h"
#include "base/image/ImageWriterManager.h"
#include "engine/textures/TextureManager.h"
#include "engine/textures/TextureQ5Writer.h"
#include "platform/gx/GXHost.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"

namespace {

// Hands the path back unchanged, so the texture manager opens the file under the name the user
// gave.
String SamePath(const String& path) { return path; }

// Reads a big-endian word whatever the host's byte order: 00 00 01 00 gives 256. Each byte is
// widened before its shift so the top one cannot run into a sign bit.
u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }

// Loads FILE through the engine's reader; null with a message printed for bad input.
TextureBase<TextureImpl>* Load(const char* path) {
    halctool::SetUpDisc();
    // Static, so the callback outlives each call; it is installed only for the load and taken out
    // again right after it.
    static TextureManager::PlatformPathCallback callback(&SamePath);
    TextureManager* manager = TextureManager::Instance();
    manager->SetPlatformPathCallback(&callback);
    // The new texture is held by one reference. Both failure paths below release it, and on
    // success it passes to the caller, who must call RemoveReference.
    TextureManager::Info info{TextureManager::MIPMAP_NONE, new TextureBase<TextureImpl>()};
    const bool loaded = manager->LoadTextureQ5(String(path), info);
    manager->SetPlatformPathCallback(nullptr);
    if (!loaded) {
        info.texture->RemoveReference();
        halctool::Fail("'%s' is not a valid engine texture file", path);
        return nullptr;
    }
    // The header and the level sizes fix the file's length: the engine reads
    // no further, so bytes after the last level are a damaged file.
    std::vector<u8> bytes;
    halctool::ReadHostFile(path, bytes);
    const u32 levels = info.texture->GetImpl()->GetLevelCount();
    // The expected length is 64 header bytes, four bytes per level for the size table, then the
    // levels. Three levels of 2048, 512 and 128 bytes give 64 + 12 + 2688 = 2764. The sum is 64
    // bits wide so large sizes cannot wrap it.
    u64 length = 64 + u64(levels) * 4;
    for (u32 i = 0; i < levels; ++i) length += Big32(bytes.data() + 64 + i * 4);
    if (bytes.size() != length) {
        info.texture->RemoveReference();
        halctool::Fail("'%s' has %llu bytes after its last level", path,
                       (unsigned long long)(bytes.size() > length ? bytes.size() - length : 0));
        return nullptr;
    }
    return info.texture;
}

// Declared ahead because Info needs it before the format table it searches is defined.
std::string FormatNameOf(TextureFormat format);

int Info(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("q5");
    TextureBase<TextureImpl>* texture = Load(argv[0]);
    if (texture == nullptr) return 1;
    std::vector<u8> bytes;
    halctool::ReadHostFile(argv[0], bytes);  // checked by the reader above
    const TextureImpl* impl = texture->GetImpl();
    // Width, height and level count come from the loaded texture, while the flags word is taken
    // from the raw header at offset 36. The order has to match the one the usage text gives.
    std::printf("%s %u %u %u 0x%X", FormatNameOf(impl->GetFormat()).c_str(), impl->GetWidth(),
                impl->GetHeight(), impl->GetLevelCount(), Big32(bytes.data() + 36));
    for (u32 i = 0; i < impl->GetLevelCount(); ++i) std::printf(" %u", Big32(bytes.data() + 64 + i * 4));
    std::printf("\n");
    texture->RemoveReference();
    return 0;
}

int Read(int argc, char** argv) {
    // Either no option or exactly "--level N" after the two paths; no other count is accepted.
    if (argc != 2 && argc != 4) return halctool::Usage("q5");
    u32 level = 0;
    if (argc == 4) {
        if (std::strcmp(argv[2], "--level") != 0) return halctool::Usage("q5");
        char* end = nullptr;
        level = u32(std::strtoul(argv[3], &end, 10));
        if (end == argv[3] || *end != '\0') return halctool::Usage("q5");
    }
    // The writer is looked up before the texture is loaded, so an unknown extension fails with
    // nothing to release.
    String extension = PathUtil::GetExtension(String(argv[1]));
    ImageWriter* writer = ImageWriterManager::Instance()->FindWriter(extension.c_str());
    if (writer == nullptr) return halctool::Fail("no image writer for '%s'", argv[1]);
    TextureBase<TextureImpl>* texture = Load(argv[0]);
    if (texture == nullptr) return 1;
    TextureImpl* impl = texture->GetImpl();
    const u32 levels = impl->GetLevelCount();
    // This must precede the shifts below, which are undefined for a count of 32 or more.
    if (level >= levels) {
        texture->RemoveReference();
        return halctool::Fail("'%s' has %u levels", argv[0], levels);
    }
    // Each level halves the sides, never below 1: a 64 x 16 texture at level 5 is 2 x 1, since 16
    // >> 5 is 0.
    const u32 w = std::max(impl->GetWidth() >> level, 1u), h = std::max(impl->GetHeight() >> level, 1u);
    impl->Lock(IRect(), TEXTURE_LOCK_READ, level);
    // The picture is the tool's, on host memory; the texture is read as the game loads it.
    const HostMemory hostMemory;
    Image image(int(w), int(h), 32);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            // The width and height are those of the chosen level, not of the full texture. The
            // cast relies on TextureFormat having the same numeric values as GXTexFmt.
            const GXColor c = GXHostDecodeTexel(impl->GetLockedData(), u16(w), u16(h), GXTexFmt(impl->GetFormat()), x, y);
            image.SetPixelRGBA(int(x), int(y), ColorRGBA(c.r, c.g, c.b, c.a));
        }
    }
    // The image now holds all the texels, so the texture can go before encoding starts and the
    // later failures have nothing to release.
    impl->Unlock(level);
    texture->RemoveReference();
    // Room for the encoded file: eight bytes a pixel plus 1 MiB for headers and small pictures. A
    // 256 x 256 level gets 524288 + 1048576 = 1572864 bytes.
    const size_t capacity = size_t(w) * h * 8 + (1u << 20);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]);
    MemoryFile memory(buffer.get(), u32(capacity), false);
    if (!writer->Write(&image, &memory)) return halctool::Fail("cannot encode '%s'", argv[1]);
    // The buffer is larger than the picture, so only the bytes up to the writer's position go to
    // the file.
    if (!halctool::WriteHostFile(argv[1], buffer.get(), memory.Tell())) return halctool::Fail("cannot write '%s'", argv[1]);
    return 0;
}

// One table serves both directions: info prints the names and write parses them. A format that is
// not writable can be named but is refused by write.
struct FormatName {
    const char* name;
    TextureFormat format;
    bool writable;
};

// Palette formats have no palette loads, Z24X8 is a copy format: neither is
// made from a picture.
constexpr FormatName kFormats[] = {
    {"rgba8", TEXTURE_FORMAT_RGBA8, true}, {"rgb565", TEXTURE_FORMAT_RGB565, true},
    {"rgb5a3", TEXTURE_FORMAT_RGB5A3, true}, {"ia8", TEXTURE_FORMAT_IA8, true},
    {"ia4", TEXTURE_FORMAT_IA4, true}, {"i8", TEXTURE_FORMAT_I8, true},
    {"i4", TEXTURE_FORMAT_I4, true}, {"cmpr", TEXTURE_FORMAT_CMPR, true},
    {"c4", TEXTURE_FORMAT_C4, false}, {"c8", TEXTURE_FORMAT_C8, false},
    {"z24x8", TEXTURE_FORMAT_Z24X8, false},
};

// The name q5 write takes (the number for a format without one).
std::string FormatNameOf(TextureFormat format) {
    for (const FormatName& f : kFormats) {
        if (f.format == format) return f.name;
    }
    // A format outside the table still prints as one word, which keeps the fields of the info line
    // in place.
    return std::to_string(u32(format));
}

int Write(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc < 2) return halctool::Usage("q5");
    // The default is the table's first entry, so rgba8 has to stay there to match the usage text.
    const FormatName* format = &kFormats[0];
    bool mips = false;
    u32 flags = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mips") == 0) {
            mips = true;
        } else if (std::strcmp(argv[i], "--block") == 0) {
            flags = TextureQ5Writer::kFlagBlock;
        } else if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc) {
            ++i;
            // Cleared before the search so that an unknown name does not leave the default or an
            // earlier choice in force.
            format = nullptr;
            for (const FormatName& f : kFormats) {
                if (std::strcmp(argv[i], f.name) == 0) format = &f;
            }
            if (format == nullptr) return halctool::Usage("q5");
        } else {
            return halctool::Usage("q5");
        }
    }
    // Tested after the parsing, so a known name such as c8 gets this reason and only an unknown
    // one gets the usage text.
    if (!format->writable) return halctool::Fail("format %s cannot be made from a picture", format->name);
    halctool::SetUpDisc();
    std::unique_ptr<Image> image(ImageReaderManager::Instance()->ReadImage(argv[0]));
    if (!image) return halctool::Fail("cannot read image '%s'", argv[0]);
    // The sides are signed, so the tests for zero and below come first and the casts see positive
    // values only.
    if (image->width <= 0 || image->height <= 0 || u32(image->width) > TextureQ5Writer::kMaxSide ||
        u32(image->height) > TextureQ5Writer::kMaxSide) {
        return halctool::Fail("'%s' is %d x %d; sides of 1 to %u pixels", argv[0], image->width, image->height,
                              TextureQ5Writer::kMaxSide);
    }
    // An empty result means the encoding failed. OUT is not touched until the whole file exists in
    // memory.
    const std::vector<u8> file = TextureQ5Writer::Write(*image, format->format, mips, flags);
    if (file.empty()) return halctool::Fail("cannot encode '%s' as %s", argv[0], format->name);
    if (!halctool::WriteHostFile(argv[1], file.data(), file.size())) return halctool::Fail("cannot write '%s'", argv[1]);
    return 0;
}

// The subcommand word is dropped, so argv[0] is the first path in each handler.
int Q5Command(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "write") == 0) return Write(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "info") == 0) return Info(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "read") == 0) return Read(argc - 1, argv + 1);
    return halctool::Usage("q5");
}

}  // namespace

HALCTOOL_COMMAND("q5",
                 "  q5 write IMAGE OUT [--format rgba8|rgb565|rgb5a3|ia8|ia4|i8|i4|cmpr] [--mips] [--block]\n"
                 "                      an engine texture file from a picture (default rgba8)\n"
                 "  q5 info FILE        FORMAT WIDTH HEIGHT LEVELS FLAGS and each level's size\n"
                 "  q5 read FILE OUT [--level N]  a level decoded into a picture (by OUT's extension)",
                 &Q5Command);
