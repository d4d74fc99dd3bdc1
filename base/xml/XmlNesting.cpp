#include "base/xml/XmlNesting.h"

#include <cstring>

namespace {

// Past the first `end` after p, or at the terminator when there is none.
const char* SkipPast(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    return found != nullptr ? found + std::strlen(end) : p + std::strlen(p);
}

}  // namespace

bool XmlNesting::WithinDepth(const char* text) {
    if (text == nullptr) return true;
    int depth = 0;
    const char* p = text;
    while (*p != '\0') {
        if (*p++ != '<') continue;
        if (std::strncmp(p, "!--", 3) == 0) {
            p = SkipPast(p + 3, "-->");
        } else if (std::strncmp(p, "![CDATA[", 8) == 0) {
            p = SkipPast(p + 8, "]]>");
        } else if (*p == '?') {
            p = SkipPast(p + 1, "?>");
        } else if (*p == '!') {
            p = SkipPast(p + 1, ">");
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
            if (depth + 1 > kMaxDepth) return false;
            if (last != '/') ++depth;
        }
    }
    return true;
}

std::vector<char> XmlNesting::Padded(const char* text, std::size_t size) {
    std::vector<char> padded(size + kPadding, '\0');
    if (size > 0) std::memcpy(padded.data(), text, size);
    return padded;
}
