/*
 * Turns a parsed XML tree into the bytes of a KWZ movie. BuildMovie runs a Builder, which writes
 * the header straight into the output while definitions, placements and frames collect in a
 * separate root stream that Build appends at the end. Resource elements fill the name tables
 * before any frame is built, and content looks its fonts, textures, gradients and symbols up
 * there, so a reference works only to something already defined. Bad input is thrown as a Failure
 * from whatever depth and becomes BuildMovie's message.
 */
#include "tools/halctool/ZwkBuilder.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "base/xml/XmlElement.h"
#include "platform/swf/SwfWriter.h"
#include "tools/halctool/ZwkScript.h"

namespace zwk {

namespace {

using Bytes = std::vector<uint8_t>;
using Writer = swf::SwfWriter<Bytes>;

// Carries the finished message up to BuildMovie, the one place that catches it. The script
// compiler has a separate type of the same name in its own unnamed namespace, so that one never
// arrives here.
struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const XmlElement* e, const std::string& what) {
    throw Failure{"<" + std::string(e->GetName()) + ">: " + what};
}

// Drops nameless nodes, which hold character data, so text or white space between elements is not
// taken for content. ScriptText reads exactly those dropped nodes instead.
std::vector<const XmlElement*> Children(const XmlElement* e) {
    std::vector<const XmlElement*> out;
    for (u32 i = 0; i < e->GetNumChildren(); ++i) {
        const XmlElement* c = e->GetChild(i);
        if (c != nullptr && c->GetName()[0] != 0) {
            out.push_back(c);
        }
    }
    return out;
}

// A missing attribute and an empty one both give "", so callers that test for empty treat them
// alike. Only presence is checked for a required one: name="" passes.
std::string Text(const XmlElement* e, const char* name, bool required = false) {
    if (!e->HasAttribute(name)) {
        if (required) {
            Fail(e, std::string("missing ") + name);
        }
        return "";
    }
    return e->GetAttributeValue(name);
}

long Integer(const XmlElement* e, const char* name, long low, long high, long fallback, bool required = false) {
    if (!e->HasAttribute(name)) {
        if (required) {
            Fail(e, std::string("missing ") + name);
        }
        return fallback;
    }
    const char* text = e->GetAttributeValue(name);
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be consumed, so "12px" fails at the 'p' and "" fails because nothing was
    // read. A number too large for long is clamped by strtol to its limit, which lies beyond the
    // bounds used here.
    if (end == text || *end != 0 || v < low || v > high) {
        Fail(e, std::string(name) + " \"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high));
    }
    return v;
}

// "#RRGGBB" or "#RRGGBBAA" as R, G, B, A.
swf::RGBA Color(const XmlElement* e, const std::string& text) {
    const std::size_t n = text.size();
    if ((n != 7 && n != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        Fail(e, "colour \"" + text + "\" is not #RRGGBB or #RRGGBBAA");
    }
    // Eight hex digits fill exactly 32 bits, so the shifts depend on the length: "#112233" gives
    // 0x112233 with red at bit 16, while "#11223344" has red at bit 24 and alpha 0x44 in the low
    // byte.
    const unsigned long v = std::strtoul(text.c_str() + 1, nullptr, 16);
    swf::RGBA c;
    if (n == 7) {
        c = swf::RGBA{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
    } else {
        c = swf::RGBA{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    }
    return c;
}

// The script's text: the element's value and its text and CDATA runs.
std::string ScriptText(const XmlElement* e) {
    std::string text = e->GetValue() != nullptr ? e->GetValue() : "";
    for (u32 i = 0; i < e->GetNumChildren(); ++i) {
        const XmlElement* c = e->GetChild(i);
        if (c != nullptr && c->GetName()[0] == 0 && c->GetValue() != nullptr && text.find(c->GetValue()) == std::string::npos) {
            text += c->GetValue();
        }
    }
    return text;
}

class Builder {
public:
    explicit Builder(Bytes& out) : out_(out), w_(out) {}

    void Build(const XmlElement* movie) {
        if (std::strcmp(movie->GetName(), "movie") != 0) {
            Fail(movie, "the description must be one <movie>");
        }
        const long width = Integer(movie, "width", 1, 8191, 0, true);
        const long height = Integer(movie, "height", 1, 8191, 0, true);
        const long fps = Integer(movie, "fps", 1, 120, 30);
        w_.Bytes_("KWZ\x08\0\0\0\0", 8);
        w_.WriteRect(swf::Rect{0, int32_t(width * 20), 0, int32_t(height * 20)});
        // Frames per second go in the high byte as 8.8 fixed point: 30 becomes 0x1E00.
        w_.U16(uint32_t(fps) << 8);
        // The frame count is known only once all frames are built, so its place is kept and two
        // zero bytes hold it until the end of Build.
        const std::size_t frameCountAt = w_.Size();
        w_.U16(0);
        if (movie->HasAttribute("background")) {
            const swf::RGBA c = Color(movie, Text(movie, "background"));
            Tag(root_, 9, Bytes{c.r, c.g, c.b});
        }
        // Frames: the content directly inside <movie> is frame 1 (when
        // there is any), then each <frame>.
        std::vector<const XmlElement*> direct;
        std::vector<const XmlElement*> frames;
        std::vector<const XmlElement*> scripts;
        // Resources are defined during this sorting loop, before any frame is built. Content in a
        // frame can therefore use a font that stands after it in the document, while a symbol's
        // content, built right here, sees only what came earlier.
        for (const XmlElement* c : Children(movie)) {
            const std::string name = c->GetName();
            if (name == "frame") {
                frames.push_back(c);
            } else if (name == "script") {
                scripts.push_back(c);
            } else if (IsContent(name)) {
                direct.push_back(c);
            } else {
                Resource(c);
            }
        }
        int frameCount = 0;
        std::vector<uint16_t> shown;
        // Builds one frame: takes the previous frame's elements off, labels the frame, places its
        // own content and closes it. rootDepth_ runs on from frame to frame, so after three
        // elements at depths 1 to 3 the next frame starts at depth 4.
        auto frame = [&](const std::vector<const XmlElement*>& content, const std::string& label) {
            for (uint16_t depth : shown) {
                Tag(root_, 28, Body([&](Writer& o) { o.U16(depth); }));
            }
            shown.clear();
            if (!label.empty()) {
                Tag(root_, 43, Body([&](Writer& o) { o.String(label.c_str()); }));
            }
            for (const XmlElement* c : content) {
                shown.push_back(Place(c, root_, rootDepth_));
            }
            // The movie's own scripts go into the first frame whatever element opened it, after
            // the placements so that the named clips come first in the stream.
            if (frameCount == 0) {
                for (const XmlElement* script : scripts) {
                    Script(script, root_);
                }
            }
            Tag(root_, 1, {});
            ++frameCount;
        };
        // A movie without content or frames still gets one empty frame, which also gives its
        // scripts a place to go.
        if (!direct.empty() || frames.empty()) {
            frame(direct, "");
        }
        for (const XmlElement* f : frames) {
            std::vector<const XmlElement*> content;
            for (const XmlElement* c : Children(f)) {
                if (!IsContent(c->GetName())) {
                    Fail(c, "only clips, rectangles and texts go into a frame");
                }
                content.push_back(c);
            }
            frame(content, Text(f, "label"));
        }
        Tag(root_, 0, {});
        w_.Bytes_(root_.data(), root_.size());
        // The length at byte 4 covers the whole output, so it can be patched only after the root
        // stream has been appended.
        w_.PatchU32(4, uint32_t(out_.size()));
        out_[frameCountAt] = uint8_t(frameCount);
        out_[frameCountAt + 1] = uint8_t(frameCount >> 8);
    }

private:
    static bool IsContent(const std::string& name) { return name == "clip" || name == "rect" || name == "text"; }

    // A tag 12 with the compiled script, into stream.
    static void Script(const XmlElement* e, Bytes& stream) {
        // CompileScript reports by return value, so its message, already with line and column, is
        // rethrown as the builder's own Failure to stop the build.
        std::vector<uint8_t> block;
        std::string message;
        if (!CompileScript(ScriptText(e), block, message)) {
            throw Failure{message};
        }
        Tag(stream, 12, block);
    }

    // Collects a tag's body in a buffer of its own, so that its length is settled before Tag
    // writes it to a stream. The callback runs at once, which is why callers may capture locals by
    // reference.
    static Bytes Body(const std::function<void(Writer&)>& write) {
        Bytes body;
        Writer o(body);
        write(o);
        o.Flush();
        return body;
    }

    static void Tag(Bytes& stream, unsigned code, const Bytes& body) {
        Writer o(stream);
        o.Tag(code, body);
    }

    // Ids run from 1 to 65534; the counter is a long, so it can step past the last one and be
    // refused instead of wrapping to 0.
    uint16_t NextId(const XmlElement* e) {
        if (nextId_ > 65534) {
            Fail(e, "more than 65534 characters");
        }
        return uint16_t(nextId_++);
    }

    void Resource(const XmlElement* e) {
        const std::string name = e->GetName();
        if (name == "texture") {
            const uint16_t id = NextId(e);
            const std::string file = Text(e, "name", true);
            const long width = Integer(e, "width", 1, 65535, 0, true);
            const long height = Integer(e, "height", 1, 65535, 0, true);
            // Stored under the name and under the decimal id, so a fill can refer to the texture
            // either way. A later texture of the same name takes over the entry.
            textures_[file] = Texture{id, width, height};
            textures_[std::to_string(id)] = Texture{id, width, height};
            Tag(root_, 254, Body([&](Writer& o) {
                    o.U16(id);
                    o.U16(uint32_t(width));
                    o.U16(uint32_t(height));
                    o.String(file.c_str());
                }));
        } else if (name == "font") {
            const uint16_t id = NextId(e);
            const std::string file = Text(e, "name", true);
            fonts_[file] = id;
            fonts_[std::to_string(id)] = id;
            const std::vector<const XmlElement*> languages = Children(e);
            // The short form is enough when there is neither a display name nor a language. On
            // this path default, bold and italic are not read.
            if (languages.empty() && !e->HasAttribute("display")) {
                Tag(root_, 253, Body([&](Writer& o) {
                        o.U16(id);
                        o.String(file.c_str());
                    }));
                return;
            }
            const std::string display = Text(e, "display");
            const long bold = Integer(e, "bold", 0, 1, 0), italic = Integer(e, "italic", 0, 1, 0);
            Tag(root_, 251, Body([&](Writer& o) {
                    o.U16(id);
                    o.String(Text(e, "default").empty() ? file.c_str() : Text(e, "default").c_str());
                    o.String(display.c_str());
                    o.U8(uint32_t(bold << 7 | italic << 6));
                    o.U16(uint32_t(languages.size()));
                    for (const XmlElement* l : languages) {
                        if (std::strcmp(l->GetName(), "language") != 0) {
                            Fail(l, "a font holds only <language> elements");
                        }
                        o.String(Text(l, "code", true).c_str());
                        o.String(Text(l, "font", true).c_str());
                    }
                }));
        } else if (name == "sound") {
            const uint16_t id = NextId(e);
            const std::string file = Text(e, "name", true);
            Tag(root_, 248, Body([&](Writer& o) {
                    o.U16(id);
                    o.String(file.c_str());
                }));
        } else if (name == "gradient") {
            const uint16_t id = NextId(e);
            gradients_[std::to_string(id)] = id;
            if (!Text(e, "name").empty()) {
                gradients_[Text(e, "name")] = id;
            }
            const long mode = Integer(e, "mode", 0, 15, 0);
            const std::vector<const XmlElement*> stops = Children(e);
            if (stops.size() > 16) {
                Fail(e, "more than 16 stops");
            }
            Tag(root_, 250, Body([&](Writer& o) {
                    o.U16(id);
                    o.U8(uint32_t(0x10 | mode));
                    o.U32(uint32_t(stops.size()));
                    for (const XmlElement* s : stops) {
                        const swf::RGBA c = Color(s, Text(s, "color", true));
                        o.U8(uint32_t(Integer(s, "ratio", 0, 255, 0, true)));
                        o.U8(c.r);
                        o.U8(c.g);
                        o.U8(c.b);
                        o.U8(c.a);
                    }
                }));
        } else if (name == "symbol") {
            const std::string exported = Text(e, "export", true);
            // The name is registered only after the content is built, so a symbol that places
            // itself finds no entry and fails instead of recursing without end.
            const uint16_t id = Sprite(e);
            symbols_[exported] = id;
            Tag(root_, 56, Body([&](Writer& o) {
                    o.U16(1);
                    o.U16(id);
                    o.String(exported.c_str());
                }));
        } else {
            Fail(e, "unknown element");
        }
    }

    // A sprite of the element's content (one frame); defines everything it places.
    uint16_t Sprite(const XmlElement* e) {
        // The sprite takes its id before its content does, but its definition is written after
        // theirs: a clip holding one rectangle may be id 5 and the rectangle 6, with 6 defined
        // first. Everything a sprite places thus exists before the sprite's own tag.
        const uint16_t id = NextId(e);
        Bytes body;
        int depth = 0;
        std::vector<const XmlElement*> scripts;
        for (const XmlElement* c : Children(e)) {
            if (std::strcmp(c->GetName(), "script") == 0) {
                scripts.push_back(c);
                continue;
            }
            if (!IsContent(c->GetName())) {
                Fail(c, "only clips, rectangles, texts and scripts go into a clip");
            }
            Place(c, body, depth);
        }
        // Scripts wait until all placements are written, wherever they stand among the siblings.
        for (const XmlElement* script : scripts) {
            Script(script, body);
        }
        Tag(body, 1, {});
        Tag(body, 0, {});
        Tag(root_, 39, Body([&](Writer& o) {
                o.U16(id);
                o.U16(1);
                o.Bytes_(body.data(), body.size());
            }));
        return id;
    }

    // Defines the content element's character and places it in stream.
    uint16_t Place(const XmlElement* e, Bytes& stream, int& depthCounter) {
        const std::string kind = e->GetName();
        if (++depthCounter > 65535) {
            Fail(e, "more than 65535 depths");
        }
        const uint16_t depth = uint16_t(depthCounter);
        const long x = Integer(e, "x", -100000, 100000, 0);
        const long y = Integer(e, "y", -100000, 100000, 0);
        std::string name = Text(e, "name");
        uint16_t id = 0;
        if (kind == "clip") {
            if (e->HasAttribute("symbol")) {
                auto it = symbols_.find(Text(e, "symbol"));
                if (it == symbols_.end()) {
                    Fail(e, "no symbol exported as \"" + Text(e, "symbol") + "\" before it");
                }
                id = it->second;
            } else {
                id = Sprite(e);
            }
        } else if (kind == "rect") {
            id = Rectangle(e);
        } else {
            id = EditText(e);
        }
        // By now the character's definition is in root_, so it precedes this placement even when
        // stream is root_ itself.
        Tag(stream, 26, Body([&](Writer& o) {
                // The name flag 0x20 and the string written at the end must agree, or a reader
                // would take the following bytes wrongly.
                o.U8(0x02 | 0x04 | (name.empty() ? 0 : 0x20));
                o.U16(depth);
                o.U16(id);
                // 65536 is a scale of 1 in 16.16 fixed point; positions are in twentieths of a
                // pixel, so x = 10 is written as 200.
                o.WriteMatrix(65536, 0, 0, 65536, int32_t(x * 20), int32_t(y * 20));
                if (!name.empty()) {
                    o.String(name.c_str());
                }
            }));
        return depth;
    }

    uint16_t Rectangle(const XmlElement* e) {
        const uint16_t id = NextId(e);
        const int32_t w = int32_t(Integer(e, "w", 1, 8191, 0, true)) * 20;
        const int32_t h = int32_t(Integer(e, "h", 1, 8191, 0, true)) * 20;
        const std::string fill = Text(e, "fill", true);
        Tag(root_, 32, Body([&](Writer& o) {
                o.U16(id);
                o.WriteRect(swf::Rect{0, w, 0, h});
                o.U8(1);
                if (fill.rfind("gradient:", 0) == 0) {
                    // A gradient fills as a 1 x 1 bitmap stretched over the rectangle.
                    auto it = gradients_.find(fill.substr(9));
                    if (it == gradients_.end()) {
                        Fail(e, "no gradient \"" + fill.substr(9) + "\" before it");
                    }
                    // The side becomes the scale in 16.16, so it must stay below 32768 to fit a
                    // signed 32-bit number. 1638 pixels are 32760 units and pass, 1639 are 32780
                    // and fail.
                    if (w > 32767 || h > 32767) {
                        Fail(e, "a gradient fill spans at most 1638 pixels a side");
                    }
                    o.U8(0x41);
                    o.U16(it->second);
                    o.WriteMatrix(int32_t(w) << 16, 0, 0, int32_t(h) << 16, 0, 0);
                } else if (fill.rfind("texture:", 0) == 0) {
                    auto it = textures_.find(fill.substr(8));
                    if (it == textures_.end()) {
                        Fail(e, "no texture \"" + fill.substr(8) + "\" before it");
                    }
                    o.U8(0x41);
                    o.U16(it->second.id);
                    // Scale from texture pixels to twentieths: a 100 pixel side over a 50 pixel
                    // texture is 2000 * 65536 / 50, a scale of 40. The product is taken in 64 bits
                    // because the widest side, 163820 units, would overflow 32 when shifted.
                    o.WriteMatrix(int32_t((int64_t(w) << 16) / it->second.width), 0, 0,
                                  int32_t((int64_t(h) << 16) / it->second.height), 0, 0);
                } else {
                    const swf::RGBA c = Color(e, fill);
                    o.U8(0x00);
                    o.U8(c.r);
                    o.U8(c.g);
                    o.U8(c.b);
                    o.U8(c.a);
                }
                o.U8(0);     // no line styles
                o.U8(0x10);  // one fill bit
                o.WriteRectangleRecords(w, h, 1, 1);
            }));
        return id;
    }

    uint16_t EditText(const XmlElement* e) {
        const uint16_t id = NextId(e);
        const int32_t w = int32_t(Integer(e, "w", 1, 8191, 0, true)) * 20;
        const int32_t h = int32_t(Integer(e, "h", 1, 8191, 0, true)) * 20;
        const std::string fontName = Text(e, "font", true);
        auto font = fonts_.find(fontName);
        if (font == fonts_.end()) {
            Fail(e, "no font \"" + fontName + "\" before it");
        }
        // 3276 is the largest size whose twentieths fit the 16-bit field: 3276 * 20 = 65520, while
        // 3277 gives 65540.
        const long size = Integer(e, "size", 1, 3276, 12);
        const swf::RGBA color = Color(e, e->HasAttribute("color") ? Text(e, "color") : "#000000FF");
        const std::string alignText = Text(e, "align");
        uint8_t align = 0;
        if (alignText == "right") {
            align = 1;
        } else if (alignText == "center") {
            align = 2;
        } else if (alignText == "justify") {
            align = 3;
        } else if (!alignText.empty() && alignText != "left") {
            Fail(e, "align \"" + alignText + "\" is not left, right, center or justify");
        }
        const std::string text = Text(e, "text");
        // Extra room between lines, in pixels.
        const long leading = Integer(e, "leading", 0, 1000, 0);
        Tag(root_, 37, Body([&](Writer& o) {
                o.U16(id);
                o.WriteRect(swf::Rect{0, w, 0, h});
                o.U8(0x80 | 0x08 | 0x04 | 0x01);  // text, read-only, colour, font
                o.U8(0x20 | 0x10);                // layout, not selectable
                o.U16(font->second);
                o.U16(uint32_t(size * 20));
                o.U8(color.r);
                o.U8(color.g);
                o.U8(color.b);
                o.U8(color.a);
                o.U8(align);
                o.U16(0);
                o.U16(0);
                o.U16(0);
                o.U16(uint32_t(leading * 20));
                o.String("");
                o.String(text.c_str());
            }));
        return id;
    }

    struct Texture {
        uint16_t id;
        long width, height;
    };

    Bytes& out_;
    Writer w_;
    Bytes root_;
    int rootDepth_ = 0;
    long nextId_ = 1;
    std::map<std::string, Texture> textures_;
    std::map<std::string, uint16_t> fonts_;
    std::map<std::string, uint16_t> gradients_;  // by id and by name
    std::map<std::string, uint16_t> symbols_;
};

}  // namespace

// movie must not be null. After a failure out may hold the partly written header, so use it only
// when the result is true; message is left untouched on success.
bool BuildMovie(const XmlElement* movie, std::vector<uint8_t>& out, std::string& message) {
    out.clear();
    try {
        Builder(out).Build(movie);
        return true;
    } catch (const Failure& failure) {
        message = failure.message;
        return false;
    }
}

}  // namespace zwk
