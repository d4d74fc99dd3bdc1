#include "base/xml/XmlNesting.h"

#include <cstring>

namespace {

// Past the first `end` after p, or at the terminator when there is none.
const char* SkipPast(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    return found != nullptr ? found + std::strlen(end) : p + std::strlen(p);
}

// The two parsers part on what markup swallows: rapidxml ends a processing
// instruction at "?>" and a DOCTYPE after its bracketed subset; TinyXML ends
// both, and a '<' that starts no name, at the first '>' even inside quotes.
// Tags one parser skips are tags the other may nest or close, so a text is
// measured once as each reads it.
enum class Reading { kRapid, kTiny };

// TinyXML reads a name from a letter, an underscore or a byte past ASCII.
bool TinyNameStart(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x7F;
}

bool RapidSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Past a DOCTYPE as rapidxml reads it: '>' outside nested brackets.
const char* SkipDoctype(const char* p) {
    int brackets = 0;
    for (; *p != '\0'; ++p) {
        if (*p == '[') {
            ++brackets;
        } else if (*p == ']' && brackets > 0) {
            --brackets;
        } else if (*p == '>' && brackets == 0) {
            return p + 1;
        }
    }
    return p;
}

bool WithinDepthAs(const char* text, Reading reading) {
    int depth = 0;
    const char* p = text;
    while (*p != '\0') {
        if (*p++ != '<') continue;
        if (std::strncmp(p, "!--", 3) == 0) {
            p = SkipPast(p + 3, "-->");
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            p = SkipPast(p + 8, "]]>");
        } else if (*p == '?') {
            p = SkipPast(p + 1, reading == Reading::kRapid ? "?>" : ">");
        } else if (reading == Reading::kRapid && std::strncmp(p, "!DOCTYPE", 8) == 0 && RapidSpace(p[8])) {
            p = SkipDoctype(p + 8);
        } else if (*p == '\0') {
            break;
        } else if (*p == '!' || (reading == Reading::kTiny && *p != '/' && !TinyNameStart(*p))) {
            p = SkipPast(p, ">");
        } else if (*p == '/') {
            if (depth > 0) --depth;
            p = SkipPast(p + 1, ">");
        } else {
            // An opening tag: to its '>' outside quotes; "/>" closes it.
            char quote = 0;
            char last = 0;
            while (*p != '\0' && (quote != 0 || *p != '>')) {
                if (quote != 0) {
                    if (*p == quote) quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                }
                last = *p++;
            }
            if (*p == '>') ++p;
            if (depth + 1 > XmlNesting::kMaxDepth) return false;
            if (last != '/') ++depth;
        }
    }
    return true;
}

}  // namespace

bool XmlNesting::WithinDepth(const char* text) {
    if (text == nullptr) return true;
    return WithinDepthAs(text, Reading::kRapid) && WithinDepthAs(text, Reading::kTiny);
}

std::vector<char> XmlNesting::Padded(const char* text, std::size_t size) {
    std::vector<char> padded(size + kPadding, '\0');
    if (size > 0) std::memcpy(padded.data(), text, size);
    return padded;
}
