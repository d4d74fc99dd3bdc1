// The definition tags of the root timeline: shapes, edit texts, sprites,
// exports, the background, and the middleware's resource tags 248-254.
#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/SICallouts.h"
#include "platform/swf/ShapeTriangulator.h"
#include "platform/swf/SwfReader.h"

namespace {

// Adds a new character, or frees it when the id is taken (first one stands)
// or the dictionary cannot grow.
template <typename T>
T* Adopt(PlatformPlayer* player, T* character) {
    // The dictionary owns the character only once AddCharacter returns true. After a null result
    // the pointer the caller passed in is already freed, so a caller that goes on to fill the
    // character must test the result first.
    try {
        if (!player->AddCharacter(character)) {
            player->FreeCharacter(character);
            return nullptr;
        }
    } catch (...) {
        player->FreeCharacter(character);
        throw;
    }
    return character;
}

}  // namespace

// Each entry packs the code into the high half and the glyph index into the low half, so a plain
// integer sort orders by code and then by index. Codes {66, 65} become 0x00420000 and 0x00410001,
// and the second sorts first. Must be called again after codes changes.
void swf::FontCharacter::IndexCodes() {
    byCode.resize(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        byCode[i] = uint32_t(codes[i]) << 16 | uint32_t(i);
    }
    std::sort(byCode.begin(), byCode.end());
}

// Maps a character code to its glyph index, or 0xFFFF when the font has none. Shifting the code
// leaves a zero index half, so lower_bound lands on the smallest index stored for that code; the
// entry found may belong to a higher code, hence the comparison.
uint16_t swf::FontCharacter::Glyph(uint16_t code) const {
    if (!codes.empty() && byCode.size() == codes.size()) {
        const auto it = std::lower_bound(byCode.begin(), byCode.end(), uint32_t(code) << 16);
        return it != byCode.end() && (*it >> 16) == code ? uint16_t(*it & 0xFFFF) : 0xFFFF;
    }
    // Without an index of matching size the codes are scanned in order. A duplicated code gives
    // its first glyph here as well, so both routes agree.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) {
            return uint16_t(i);
        }
    }
    return 0xFFFF;
}

// False means the tag's body could not be read. Tags that are ignored, repeat a taken id, or name
// a resource that cannot be had still return true.
bool PlatformPlayer::DefineTag(uint16_t code, const uint8_t* body, std::size_t length, std::size_t fileOffset,
                               ScriptThread* thread) {
    // Set anew for every tag because ExportAssets stamps it into the exports it records; 0 stands
    // for a tag defined without a thread.
    defining_ = thread != nullptr ? thread->movie : 0;
    switch (code) {
        case 2:
        case 22:
        case 32:
            return DefineShape(code, body, length);
        case 9: {
            swf::SwfReader r(body, length);
            const swf::RGBA color = r.ReadRGB();
            // Tested before the owner, so a truncated colour fails even in a movie whose colour
            // would be ignored.
            if (!r.Ok()) {
                return false;
            }
            if (thread == nullptr || thread->Owner() == nullptr) {
                background_ = color;  // the stage's colour: a movie loaded into a clip has no say
            }
            return true;
        }
        case 37:
            return DefineEditText(body, length);
        case 39:
            return DefineSprite(body, length, fileOffset);
        case 56:
            return ExportAssets(body, length);
        case 248:
            return DefineSound(body, length, thread);
        case 249: {
            swf::SwfReader r(body, length);
            const uint32_t value = r.U32();
            if (!r.Ok()) {
                return false;
            }
            reservedValue_ = value;
            return true;
        }
        case 250:
            return DefineGradient(body, length, thread);
        case 251:
        case 252:
            return DefineLocalizedFont(code, body, length, thread);
        case 253:
            return DefineFontByName(body, length, thread);
        case 254:
            return DefineTexture(body, length, thread);
        default:
            return true;  // tags this core does not use
    }
}

// Reads the styles, then walks the bit-packed edge records and hands each edge to the triangulator
// with the fill numbers of its two sides, and last turns each fill's edges into triangles. The
// shape belongs to this method until Adopt, so every early return and the catch must free it.
bool PlatformPlayer::DefineShape(uint16_t code, const uint8_t* body, std::size_t length) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    if (!r.Ok()) {
        return false;
    }
    // The first definition of an id stands, and the rest of a repeated one is not even checked.
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    const bool rgba = code == 32;
    void* context = Context();
    auto* shape = swf::New<swf::ShapeCharacter>(context, id, context);
    try {
        shape->bounds = r.ReadRect();
        // Runs for the opening style tables and again whenever a record brings new ones. It
        // appends to shape->fills and never replaces, so fill numbers already given to edges stay
        // valid.
        auto readStyles = [&]() -> bool {
            uint32_t count = r.U8();
            // A count byte of 0xFF announces a 16-bit count, except in tag 2, where it simply
            // means 255.
            if (count == 0xFF && code != 2) {
                count = r.U16();
            }
            // A style takes at least one byte, so a count above the bytes left cannot be honest;
            // this stops it before the loop starts allocating.
            if (count > r.Remaining()) {
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                swf::FillMesh fill(context);
                fill.type = r.U8();
                if (fill.type == swf::FillSolid) {
                    fill.color = rgba ? r.ReadRGBA() : r.ReadRGB();
                } else if (fill.type == 0x10 || fill.type == 0x12 || fill.type == 0x13) {
                    // The reader must still consume each stop's ratio and colour to reach the next
                    // style. The fill is appended like the others, which keeps the numbering of
                    // those after it.
                    r.ReadMatrix();  // gradient fills are read past, not drawn
                    const unsigned stops = r.U8() & 0x0F;
                    for (unsigned s = 0; s < stops; ++s) {
                        r.U8();
                        rgba ? r.ReadRGBA() : r.ReadRGB();
                    }
                    if (fill.type == 0x13) {
                        r.U16();
                    }
                } else if (fill.type >= 0x40 && fill.type <= 0x43) {
                    fill.bitmapId = r.U16();
                    fill.matrix = r.ReadMatrix();
                } else {
                    // The size of an unknown style is unknown too, so nothing after it could be
                    // read.
                    return false;
                }
                if (!r.Ok()) {
                    return false;
                }
                shape->fills.push_back(std::move(fill));
            }
            uint32_t lines = r.U8();
            if (lines == 0xFF && code != 2) {
                lines = r.U16();
            }
            if (lines > r.Remaining()) {
                return false;
            }
            // Widths and colours are consumed only to bring the reader to the data behind them.
            for (uint32_t i = 0; i < lines; ++i) {  // outlines are not drawn
                r.U16();
                rgba ? r.ReadRGBA() : r.ReadRGB();
            }
            return r.Ok();
        };
        if (!readStyles()) {
            FreeCharacter(shape);
            return false;
        }
        swf::ShapeTriangulator triangulator(context);
        // The widths in bits of the fill and line numbers in the records that follow; they change
        // whenever new style tables arrive.
        unsigned fillBits = r.Bits(4), lineBits = r.Bits(4);
        double x = 0, y = 0;
        // fill0 and fill1 are 0 for no fill, otherwise a position in shape->fills counted from 1.
        // base is the number of fills from earlier tables: with 3 fills already read, number 1 of
        // the next table becomes 4, which is fills[3].
        uint32_t fill0 = 0, fill1 = 0, base = 0;
        for (;;) {
            if (r.Bits(1) == 0) {
                const uint32_t flags = r.Bits(5);
                // A style record with no flags ends the shape. The reader's state is tested as
                // well, so a body that runs out also leaves the loop.
                if (flags == 0 || !r.Ok()) {
                    break;
                }
                if (flags & 0x01) {
                    const unsigned n = r.Bits(5);
                    // A move gives a position in the shape's own space, not a step from the
                    // current point, so it replaces x and y.
                    x = r.SignedBits(n);
                    y = r.SignedBits(n);
                }
                if (flags & 0x02) {
                    const uint32_t v = r.Bits(fillBits);
                    // Zero must stay zero: adding base would turn no fill into the last fill of
                    // the previous table.
                    fill0 = v == 0 ? 0 : base + v;
                }
                if (flags & 0x04) {
                    const uint32_t v = r.Bits(fillBits);
                    fill1 = v == 0 ? 0 : base + v;
                }
                if (flags & 0x08) {
                    r.Bits(lineBits);
                }
                if (flags & 0x10) {
                    // Has to be taken before readStyles appends, or the new table's numbers would
                    // point past its own fills.
                    base = uint32_t(shape->fills.size());
                    if (!readStyles()) {
                        FreeCharacter(shape);
                        return false;
                    }
                    fillBits = r.Bits(4);
                    lineBits = r.Bits(4);
                }
            } else if (r.Bits(1) == 1) {
                // The width is stored less 2, so the 4 bits cover 2 to 17 bits per delta.
                const unsigned n = r.Bits(4) + 2;
                double dx = 0, dy = 0;
                if (r.Bits(1) == 1) {
                    dx = r.SignedBits(n);
                    // A general line stores both deltas. Otherwise one more bit tells a vertical
                    // line from a horizontal one, and only the delta that changes is stored.
                    dy = r.SignedBits(n);
                } else if (r.Bits(1) == 1) {
                    dy = r.SignedBits(n);
                } else {
                    dx = r.SignedBits(n);
                }
                triangulator.AddLine(x, y, x + dx, y + dy, fill0, fill1);
                x += dx;
                y += dy;
            } else {
                const unsigned n = r.Bits(4) + 2;
                // The control point is relative to the current point and the end point to the
                // control point. From (100, 100), deltas 20, 0, 0, 30 give control (120, 100) and
                // end (120, 130). The statements stay separate because each read advances the bit
                // stream.
                const double cx = x + r.SignedBits(n);
                const double cy = y + r.SignedBits(n);
                const double ax = cx + r.SignedBits(n);
                const double ay = cy + r.SignedBits(n);
                triangulator.AddCurve(x, y, cx, cy, ax, ay, fill0, fill1);
                x = ax;
                y = ay;
            }
            if (!r.Ok()) {
                break;
            }
        }
        // A shape cut short is dropped whole instead of being kept with the edges read so far.
        if (!r.Ok()) {
            FreeCharacter(shape);
            return false;
        }
        for (std::size_t i = 0; i < shape->fills.size(); ++i) {
            // Edges number fills from 1, so fills[0] is requested as 1. DrawShape passes over a
            // fill without triangles, and the other fills of the shape still draw.
            if (!triangulator.Triangulate(uint32_t(i + 1), MaxFillVertices, shape->fills[i].triangles)) {
                shape->fills[i].triangles.clear();  // open loop or too large: this fill draws nothing
            }
        }
    } catch (...) {
        FreeCharacter(shape);
        throw;
    }
    Adopt(this, shape);
    return true;
}

// The two flag bytes decide which fields are present. Fields this player does not use must still
// be read in their place, or all later ones would shift.
bool PlatformPlayer::DefineEditText(const uint8_t* body, std::size_t length) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    if (!r.Ok()) {
        return false;
    }
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    void* context = Context();
    auto* text = swf::New<swf::EditTextCharacter>(context, id, context);
    try {
        text->bounds = r.ReadRect();
        const uint8_t f1 = r.U8(), f2 = r.U8();
        // The first byte becomes the high half: 0x81 and 0x20 are stored as 0x8120.
        text->flags = uint16_t(f1 << 8 | f2);
        if (f1 & 0x01) {
            text->fontId = r.U16();
        }
        if (f2 & 0x80) {
            r.String();  // font class
        }
        // The height accompanies either way of naming a font, by id or by class.
        if ((f1 & 0x01) || (f2 & 0x80)) {
            text->height = r.U16();
        }
        if (f1 & 0x04) {
            text->color = r.ReadRGBA();
        }
        if (f1 & 0x02) {
            r.U16();  // max length
        }
        if (f2 & 0x20) {
            text->align = r.U8();
            text->leftMargin = r.U16();
            text->rightMargin = r.U16();
            text->indent = r.U16();
            text->leading = r.S16();
        }
        std::size_t variableLength = 0;
        const char* variable = r.String(&variableLength);
        if (variable != nullptr) {
            text->variable.assign(variable, variableLength);
        }
        // EditTextShown falls back to this text when the bound variable gives no usable value and
        // the object has no text of its own.
        if (f1 & 0x80) {
            std::size_t n = 0;
            const char* initial = r.String(&n);
            if (initial != nullptr) {
                text->text.assign(initial, n);
            }
        }
        if (!r.Ok()) {
            FreeCharacter(text);
            return false;
        }
    } catch (...) {
        FreeCharacter(text);
        throw;
    }
    Adopt(this, text);
    return true;
}

// The nested tags are not parsed here. The sprite keeps a pointer into the body, so those bytes
// must outlive it.
bool PlatformPlayer::DefineSprite(const uint8_t* body, std::size_t length, std::size_t fileOffset) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const uint16_t frames = r.U16();
    if (!r.Ok()) {
        return false;
    }
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    auto* sprite = swf::New<swf::SpriteCharacter>(Context(), id);
    sprite->frameCount = frames;
    // Id and frame count take 4 bytes, which the pointer, size and file offset all step over
    // together. The successful reads above prove length is at least 4, so the subtraction cannot
    // wrap.
    sprite->tags = body + 4;
    sprite->size = length - 4;
    sprite->fileOffset = fileOffset + 4;
    Adopt(this, sprite);
    return true;
}

bool PlatformPlayer::ExportAssets(const uint8_t* body, std::size_t length) {
    swf::SwfReader r(body, length);
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        const uint16_t id = r.U16();
        const char* name = r.String();
        // Only an entry read whole is recorded. Entries recorded before the data runs out remain,
        // although the tag then returns false.
        if (r.Ok() && FirstExport(id)) {
            exports_.push_back(Export{defining_, id, name});
        }
    }
    return r.Ok();
}

bool PlatformPlayer::DefineTexture(const uint8_t* body, std::size_t length, ScriptThread* thread) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const uint16_t width = r.U16(), height = r.U16();
    const char* name = r.String();
    if (!r.Ok()) {
        return false;
    }
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    auto* bitmap = swf::New<swf::BitmapCharacter>(Context(), id);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->name = name;
    // The texture is requested once the dictionary has the character, so a refused character never
    // leaves one behind. If none is obtained the bitmap stays defined and DrawShape skips fills
    // that use it.
    if (Adopt(this, bitmap) != nullptr) {
        bitmap->texture = PC_SI_AcquireTexture(Handle(), name, thread);
    }
    return true;
}

bool PlatformPlayer::DefineSound(const uint8_t* body, std::size_t length, ScriptThread* thread) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const char* name = r.String();
    if (!r.Ok()) {
        return false;
    }
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    auto* sound = swf::New<swf::SoundCharacter>(Context(), id);
    if (Adopt(this, sound) == nullptr) {
        return true;
    }
    // A middleware sound: its data is the tag after the id, the name first.
    CDeviceSound* device = swf::New<CDeviceSound>(Context());
    sound->device = device;
    // The top bit is what FreeCachedSounds tests before it hands the handle back.
    device->format = 0x80F00000u;
    // Points into the tag's bytes without copying them, so they must live as long as the device
    // sound. The id's 2 bytes are left out of both pointer and length.
    device->data = body + 2;
    device->length = uint32_t(length - 2);
    if (thread != nullptr) {
        // Set before the cache call, which receives the same thread, and withdrawn below if the
        // result is -2.
        thread->ownsDeviceSound = true;
    }
    void* cached = nullptr;
    const int result = PC_SI_CacheSound(this, name, static_cast<unsigned long>(device->length), cached, thread);
    // Clamped because a plain cast would wrap: 40000 is stored as 32767, not as -25536.
    device->cacheState = int16_t(std::clamp(result, int(INT16_MIN), int(INT16_MAX)));
    // A positive result alone delivers a handle, and holdsCachedSounds then tells FreeCachedSounds
    // there is work. Both -2 and -3 leave no handle, but only -2 also reports failure 7. In each
    // case the sound stays defined.
    if (result > 0) {
        device->handle = cached;
        holdsCachedSounds = true;
    } else if (result == -2) {
        device->handle = nullptr;
        if (thread != nullptr) {
            thread->ownsDeviceSound = false;
        }
        Fail(7);
    } else if (result == -3) {
        device->handle = nullptr;
    }
    return true;
}

// Returns the cached handles but keeps the sound characters in the dictionary. Clearing each
// handle, and the flag at the end, keeps a second call from freeing anything twice.
void PlatformPlayer::FreeCachedSounds() {
    if (!holdsCachedSounds) {
        return;
    }
    dictionary_.ForEach([this](swf::Character* character) {
        if (character->kind != swf::CharacterKind::Sound) {
            return;
        }
        CDeviceSound* device = static_cast<swf::SoundCharacter*>(character)->device;
        if (device != nullptr && (device->format & 0x80000000u) != 0 && device->handle != nullptr) {
            PC_SI_FreeCachedSound(this, device->handle);
            device->handle = nullptr;
            device->cacheState = 0;
        }
    });
    holdsCachedSounds = false;
}

bool PlatformPlayer::DefineGradient(const uint8_t* body, std::size_t length, ScriptThread* thread) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const uint8_t flags = r.U8();
    uint8_t count = r.U8();
    // The stops begin after 7 bytes: id, flags, count and these three unused ones.
    r.Skip(3);
    if (!r.Ok()) {
        return false;
    }
    // Only 16 stops fit the descriptor; more would overrun it.
    count = count > 16 ? 16 : count;
    FI_GradientDescriptor descriptor{};
    // Slots beyond the last stop stay black but opaque, since the zeroed descriptor would give
    // them alpha 0.
    for (int i = 0; i < 16; ++i) {
        descriptor.colors[i][3] = 255;
    }
    // Decides the stop size: 5 bytes with alpha, 4 without. Without it each stop is made opaque.
    const bool alpha = (flags & 0x10) != 0;
    for (int i = 0; i < count; ++i) {
        descriptor.ratios[i] = r.U8();
        descriptor.colors[i][0] = r.U8();
        descriptor.colors[i][1] = r.U8();
        descriptor.colors[i][2] = r.U8();
        descriptor.colors[i][3] = alpha ? r.U8() : 255;
    }
    if (!r.Ok()) {
        return false;
    }
    descriptor.count = count;
    descriptor.mode = flags & 0x0F;
    // Checked after parsing, so a repeated id with a truncated body still fails, unlike in
    // DefineShape.
    if (FindCharacter(id) != nullptr) {
        return true;
    }
    auto* gradient = swf::New<swf::GradientCharacter>(Context(), id);
    gradient->descriptor = descriptor;
    if (Adopt(this, gradient) != nullptr) {
        uint32_t bytes = 0;
        gradient->gradient = PC_SI_CreateGradient(Handle(), gradient->descriptor, bytes, thread);
    }
    return true;
}

// Picks one font name by the player's language and acquires it. Tag 251 also carries a display
// name and style, which 252 lacks.
bool PlatformPlayer::DefineLocalizedFont(uint16_t code, const uint8_t* body, std::size_t length,
                                         ScriptThread* thread) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const char* fallback = r.String();
    const char* displayName = nullptr;
    bool bold = false, italic = false;
    if (code == 251) {
        displayName = r.String();
        const uint8_t style = r.U8();
        bold = (style & 0x80) != 0;
        italic = (style & 0x40) != 0;
    }
    const uint16_t pairs = r.U16();
    const char* chosen = nullptr;
    bool matched = false;
    // Reading continues after a match so that a truncated list is still noticed; the first match
    // wins. Languages compare without regard to case.
    for (uint16_t i = 0; i < pairs && r.Ok(); ++i) {
        const char* language_ = r.String();
        const char* font = r.String();
        if (r.Ok() && !matched && !language.empty() && strcasecmp(language_, language.c_str()) == 0) {
            chosen = font;
            matched = true;
        }
    }
    if (!r.Ok()) {
        return false;
    }
    const swf::Character* existing = FindCharacter(id);
    // A font that has no descriptor yet can still receive one; any other character under this id
    // ends the matter.
    if (existing != nullptr && (existing->kind != swf::CharacterKind::Font ||
                                static_cast<const swf::FontCharacter*>(existing)->descriptor != nullptr)) {
        return true;
    }
    // The fallback serves only while no language is set. With language "de" and pairs for "en" and
    // "fr" alone, chosen stays null and no font is acquired.
    if (language.empty()) {
        chosen = fallback[0] != 0 ? fallback : nullptr;
    }
    if (chosen != nullptr) {
        AcquireFont(id, chosen, code, displayName, bold, italic, thread);
    }
    return true;
}

bool PlatformPlayer::DefineFontByName(const uint8_t* body, std::size_t length, ScriptThread* thread) {
    swf::SwfReader r(body, length);
    const uint16_t id = r.U16();
    const char* name = r.String();
    if (!r.Ok()) {
        return false;
    }
    swf::Character* existing = FindCharacter(id);
    if (existing == nullptr) {
        AcquireFont(id, name, 253, nullptr, false, false, thread);
        return true;
    }
    if (existing->kind == swf::CharacterKind::Font) {
        auto* font = static_cast<swf::FontCharacter*>(existing);
        // A font already defined keeps its glyph codes and advances and gains just the descriptor,
        // which DrawEditText needs to draw with it.
        if (font->descriptor == nullptr) {
            font->descriptor = PC_SI_AcquireFont(Handle(), name, thread);
        }
    }
    return true;
}

// The acquired font has one owner at each point: it is queued on the thread, handed to
// DefineFontFromTag, or released here.
void PlatformPlayer::AcquireFont(uint16_t id, const char* name, uint16_t code, const char* displayName, bool bold,
                                 bool italic, ScriptThread* thread) {
    PC_Object* handle = Handle();
    void* font = PC_SI_AcquireFont(handle, name, thread);
    if (font == nullptr) {
        return;
    }
    switch (PC_SI_IsResourceAvailable(font)) {
        // Not ready yet: everything needed to define the font later is parked until
        // CompletePendingFonts takes it up.
        case 1:
            try {
                thread->PendingFonts().push_back(ScriptThread::PendingFont{id, font, code, displayName, bold, italic});
            } catch (...) {
                // The queue could not take the entry, so this is the last place that still knows
                // the font.
                PC_SI_ReleaseFont(handle, font);
                throw;
            }
            return;
        case 2:
            DefineFontFromTag(id, font, displayName, bold, italic);
            return;
        default:
            PC_SI_ReleaseFont(handle, font);
            return;
    }
}

void PlatformPlayer::CompletePendingFonts(ScriptThread* thread) {
    // This runs outside DefineTag, so the defining movie has to be set again.
    defining_ = thread->movie;
    swf::Vector<ScriptThread::PendingFont>& queue = thread->PendingFonts();
    while (!queue.empty()) {
        // Copied because pop_back destroys the entry. It leaves the queue before the font is used,
        // so an exception cannot leave behind an entry whose font has already been given away.
        const ScriptThread::PendingFont pending = queue.back();
        queue.pop_back();
        // Each entry gets one chance: a font that is still not available is released, not queued
        // again.
        if (PC_SI_IsResourceAvailable(pending.font) == 2) {
            DefineFontFromTag(pending.id, pending.font, pending.displayName, pending.bold, pending.italic);
        } else {
            PC_SI_ReleaseFont(Handle(), pending.font);
        }
    }
    queue.shrink_to_fit();
}

// Takes over the font on every path: it ends up attached to a character or released.
void PlatformPlayer::DefineFontFromTag(uint16_t id, void* font, const char* displayName, bool bold,
                                       bool italic) {
    PC_Object* handle = Handle();
    swf::Character* existing = FindCharacter(id);
    if (existing != nullptr) {
        auto* owner = static_cast<swf::FontCharacter*>(existing);
        // The cast pointer is used only after the kind has been confirmed as Font.
        if (existing->kind == swf::CharacterKind::Font && owner->descriptor == nullptr) {
            owner->descriptor = font;
        } else {
            PC_SI_ReleaseFont(handle, font);
        }
        return;
    }
    unsigned long size = 0;
    const uint8_t* tag = PC_SI_AcquireFontTag(handle, font, size);
    if (tag == nullptr || size == 0) {
        PC_SI_ReleaseFont(handle, font);
        return;
    }
    // The descriptor's embedded definition, read as a DefineFont3 body.
    void* context = Context();
    swf::FontCharacter* character = nullptr;
    try {
        // Has its own try because no character holds the font yet, so it must be released
        // directly. Once the descriptor is set, failures free the character instead.
        character = swf::New<swf::FontCharacter>(context, id, context);
    } catch (...) {
        PC_SI_ReleaseFont(handle, font);
        throw;
    }
    character->descriptor = font;
    try {
        swf::SwfReader r(tag, size);
        r.U16();
        const uint8_t flags = r.U8();
        // A display name registers the font under it, with the tag's style;
        // otherwise the definition's own style holds.
        if (displayName != nullptr) {
            character->displayName.assign(displayName);
            character->bold = bold;
            character->italic = italic;
        } else {
            character->bold = (flags & 0x01) != 0;
            character->italic = (flags & 0x02) != 0;
        }
        r.U8();
        // The inner read takes the name's length and the outer call steps over that many bytes.
        r.Skip(r.U8());
        const uint16_t glyphs = r.U16();
        // The code table's offset counts from the start of the offset table, so this position must
        // be kept before moving on.
        const std::size_t table = r.Position();
        const bool wideOffsets = (flags & 0x08) != 0;
        const bool wideCodes = (flags & 0x04) != 0;
        // The glyph offsets are not needed, but the code table's offset follows them in the same
        // width. With 100 glyphs and wide offsets, 400 bytes are skipped and the next 4 are read.
        r.Skip(std::size_t(glyphs) * (wideOffsets ? 4 : 2));
        const uint32_t codeTable = wideOffsets ? r.U32() : r.U16();
        r.Seek(table + codeTable);
        // The whole code table must fit in the remaining bytes before anything is sized from the
        // glyph count.
        if (r.Ok() && std::size_t(glyphs) * (wideCodes ? 2 : 1) <= r.Remaining()) {
            character->codes.resize(glyphs);
            for (uint16_t i = 0; i < glyphs; ++i) {
                character->codes[i] = wideCodes ? r.U16() : r.U8();
            }
            // Sized even when no layout follows, so DrawEditText finds every glyph in the table,
            // with a zero advance, and does not end the run with an error.
            character->advances.resize(glyphs);
            if (flags & 0x80) {
                character->ascent = r.U16();
                character->descent = r.U16();
                character->leading = r.S16();
                for (uint16_t i = 0; i < glyphs; ++i) {
                    character->advances[i] = r.S16();
                }
            }
        } else {
            // Sends a bad offset or count through the same clean-up as a read that ran out.
            r.Fail();
        }
        if (!r.Ok()) {
            // A definition we cannot read: the font stays without glyphs.
            character->codes.clear();
            character->advances.clear();
        }
        // Comes after any clearing so that index and codes agree in size. With no codes, Glyph
        // answers 0xFFFF for everything.
        character->IndexCodes();
    } catch (...) {
        FreeCharacter(character);
        throw;
    }
    Adopt(this, character);
}

swf::FontCharacter* PlatformPlayer::FindFontByName(const char* name) const {
    // An empty name is refused because it would match a font whose displayName was never set.
    if (name == nullptr || *name == 0) {
        return nullptr;
    }
    swf::FontCharacter* found = nullptr;  // the first in key order
    dictionary_.ForEach([&found, name](swf::Character* c) {
        // ForEach goes on through the whole dictionary, so the null test is what keeps the first
        // match. Names must match exactly, including case.
        if (found == nullptr && c->kind == swf::CharacterKind::Font) {
            auto* font = static_cast<swf::FontCharacter*>(c);
            if (font->displayName == name) {
                found = font;
            }
        }
    });
    return found;
}
