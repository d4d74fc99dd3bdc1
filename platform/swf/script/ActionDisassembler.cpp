/*
 * Turns the bytes of an action block into text lines, one record at a time, working from the table
 * of actions. Disassemble walks the block: it reads a record's header, finds the table row for the
 * code, and hands a reader limited to the record's payload to Operands, which formats it by
 * operand kind. A function record is followed by its body in the same block, so Disassemble calls
 * itself for that stretch with a deeper indent and a shifted base. A record that does not fit
 * yields "bad record", and the false result passes up through the nested calls.
 */
#include "platform/swf/script/ActionDisassembler.h"

#include <cstdio>
#include <cstring>

#include "platform/swf/SwfReader.h"

namespace swf::script {

namespace {

// Expands each row of Actions.def into an ActionInfo, with the row's name turned into text by
// #name. A new row there reaches the listing without a change here, unless it needs a new operand
// kind, which also needs a case in Operands.
const std::vector<ActionInfo> kActions = {
#define SWF_ACTION(code, name, operands, pops, pushes) {code, #name, OperandKind::operands, pops, pushes},
#include "platform/swf/script/Actions.def"
#undef SWF_ACTION
};


std::string Number(double v, char suffix) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g%c", v, suffix);
    return buffer;
}

// The operands of one record; false when they do not fit it.
bool Operands(const ActionInfo* info, SwfReader& r, std::size_t next, std::string& out, std::size_t& bodySize,
              std::string& functionLine) {
    switch (info->operands) {
        // Leaves before the length check at the end, so a record of this kind is listed as usual
        // even when it carries payload bytes.
        case OperandKind::None:
            return true;
        case OperandKind::Frame:
            out = std::to_string(r.U16());
            break;
        case OperandKind::Label: {
            std::size_t n = 0;
            const char* s = r.String(&n);
            out = r.Ok() ? QuoteText(s, n) : "";
            break;
        }
        case OperandKind::Goto2: {
            const uint8_t flags = r.U8();
            out = (flags & 1) ? "play" : "stop";
            // The bias word is present only when bit 2 is set. With the bit clear the flags byte
            // must be the whole payload, or the check at the end refuses the record.
            if (flags & 2) {
                out += " bias " + std::to_string(r.U16());
            }
            break;
        }
        case OperandKind::Register:
            out = "r" + std::to_string(r.U8());
            break;
        case OperandKind::Flags:
            out = std::to_string(r.U8());
            break;
        case OperandKind::Branch: {
            const int16_t offset = r.S16();
            // next already includes the base, so the target is printed in the same offsets as the
            // line prefixes. With next 20 and offset -8 the text is "-8 ->12"; to_string supplies
            // the minus, only the plus is added by hand.
            out = (offset >= 0 ? "+" : "") + std::to_string(offset) + " ->" + std::to_string(int64_t(next) + offset);
            break;
        }
        case OperandKind::Url: {
            std::size_t n1 = 0, n2 = 0;
            const char* url = r.String(&n1);
            const char* target = r.String(&n2);
            if (r.Ok()) {
                out = QuoteText(url, n1) + " " + QuoteText(target, n2);
            }
            break;
        }
        case OperandKind::Pool: {
            const uint16_t count = r.U16();
            out = std::to_string(count);
            // The count comes from the record, so the loop also stops once a read fails; a count
            // of 65535 in a short record does not run on.
            for (uint16_t i = 0; i < count && r.Ok(); ++i) {
                std::size_t n = 0;
                const char* s = r.String(&n);
                if (r.Ok()) {
                    out += " " + QuoteText(s, n);
                }
            }
            break;
        }
        case OperandKind::Push:
            // Push carries no item count: items follow one another until the payload is used up.
            while (r.Ok() && r.Remaining() > 0) {
                const uint8_t type = r.U8();
                std::string item;
                switch (type) {
                    case 0: {
                        std::size_t n = 0;
                        const char* s = r.String(&n);
                        item = r.Ok() ? QuoteText(s, n) : "";
                        break;
                    }
                    case 1: {
                        const uint32_t bits = r.U32();
                        float f;
                        std::memcpy(&f, &bits, 4);
                        item = Number(f, 'f');
                        break;
                    }
                    case 2:
                        item = "null";
                        break;
                    case 3:
                        item = "undefined";
                        break;
                    case 4:
                        item = "r" + std::to_string(r.U8());
                        break;
                    case 5:
                        item = r.U8() != 0 ? "true" : "false";
                        break;
                    case 6: {
                        // Two little-endian words, the high one first.
                        const uint64_t high = r.U32();
                        // The two words are read in separate statements because the operands of
                        // one | expression may be evaluated in either order. For 1.0 the first
                        // word is 3FF00000 and the second is 0.
                        const uint64_t low = r.U32();
                        const uint64_t bits = high << 32 | low;
                        double d;
                        std::memcpy(&d, &bits, 8);
                        item = Number(d, 'd');
                        break;
                    }
                    case 7:
                        item = std::to_string(int32_t(r.U32()));
                        break;
                    case 8:
                        // Constants are shown by index, not looked up, so the listing does not
                        // depend on which pool is in force at this point.
                        item = "c" + std::to_string(r.U8());
                        break;
                    case 9:
                        item = "c" + std::to_string(r.U16());
                        break;
                    default:
                        // The size of an unknown item type cannot be known, so the rest of the
                        // payload cannot be split either; the whole record is given up.
                        r.Fail();
                        break;
                }
                if (!r.Ok()) {
                    return false;
                }
                out += (out.empty() ? "" : " ") + item;
            }
            break;
        case OperandKind::Function: {
            std::size_t n = 0;
            const char* name = r.String(&n);
            const uint16_t count = r.U16();
            std::string params;
            for (uint16_t i = 0; i < count && r.Ok(); ++i) {
                std::size_t m = 0;
                const char* p = r.String(&m);
                if (r.Ok()) {
                    params += (i == 0 ? "" : ", ") + std::string(p, m);
                }
            }
            // The body itself lies after the record, outside this payload. The size goes back to
            // Disassemble, which lists those bytes and steps over them.
            bodySize = r.U16();
            if (r.Ok()) {
                functionLine = QuoteText(name, n) + " (" + params + ") " + std::to_string(bodySize);
                out = functionLine;
            }
            break;
        }
    }
    // The payload must be used up exactly: bytes left over count as a misfit just as missing bytes
    // do.
    return r.Ok() && r.Remaining() == 0;
}

}  // namespace

std::string QuoteText(const char* s, std::size_t n) {
    std::string out = "\"";
    for (std::size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would pass the < 0x20 test. As it is they are copied unchanged, while a quote becomes
        // \x22.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

const std::vector<ActionInfo>& Actions() { return kActions; }

// The pointer leads into the static table, so callers may keep it and must not free it.
const ActionInfo* FindAction(uint8_t code) {
    for (const ActionInfo& info : kActions) {
        if (info.code == code) {
            return &info;
        }
    }
    return nullptr;
}

bool Disassemble(const uint8_t* data, std::size_t size, int indent, std::vector<std::string>& lines,
                 std::size_t base) {
    const std::string pad(std::size_t(indent), ' ');
    std::size_t pos = 0;
    while (pos < size) {
        SwfReader header(data + pos, size - pos);
        const uint8_t code = header.U8();
        std::size_t length = 0;
        // Codes below 0x80 are a single byte with no payload; from 0x80 up a 16-bit length follows
        // the code.
        if (code >= 0x80) {
            length = header.U16();
        }
        if (!header.Ok() || length > header.Remaining()) {
            lines.push_back(pad + "bad record");
            return false;
        }
        // Relative to data, not to base. A record at pos 10 with a three-byte header and length 5
        // gives next 18.
        const std::size_t next = pos + header.Position() + length;
        const ActionInfo* info = FindAction(code);
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%zu %02X ", base + pos, code);
        if (info == nullptr) {
            // An unknown code does not end the listing, since its length is enough to find the
            // next record.
            lines.push_back(pad + prefix + "unknown");
            pos = next;
            continue;
        }
        SwfReader r(data + pos + header.Position(), length);
        std::string operands, functionLine;
        std::size_t body = 0;
        if (!Operands(info, r, base + next, operands, body, functionLine)) {
            lines.push_back(pad + prefix + info->name);
            lines.push_back(pad + "bad record");
            return false;
        }
        lines.push_back(pad + prefix + info->name + (operands.empty() ? "" : " " + operands));
        pos = next;
        if (info->operands == OperandKind::Function) {
            // pos is at most size here, so the subtraction cannot wrap; the body has to end inside
            // the enclosing block.
            if (body > size - pos) {
                lines.push_back(pad + "  bad record");
                return false;
            }
            if (!Disassemble(data + pos, body, indent + 2, lines, base + pos)) {
                return false;
            }
            pos += body;
        }
        // An End action stops the listing of its own block, even with bytes left. Inside a
        // function body it ends just that body, because the caller moves on by the full body size.
        if (code == 0x00) {
            break;
        }
    }
    return true;
}

}  // namespace swf::script
