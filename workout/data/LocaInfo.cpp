#include "workout/data/LocaInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "base/core/VortaneAutoRegister.h"
#include "base/xml/XmlElement.h"
#include "workout/data/LanguageInfo.h"
#include "workout/data/SectionInfo.h"

namespace CData {

std::atomic<unsigned> s_PseudoRnd{0};

namespace {

bool Named(const XmlElement* element, const char* name) {
    return element != nullptr && std::strcmp(element->GetName(), name) == 0;
}

// Keys order as String::Compare does: strcmp.
bool KeyBefore(const LocaInfo::Entry& a, const LocaInfo::Entry& b) { return std::strcmp(a.key, b.key) < 0; }
bool EntryBeforeKey(const LocaInfo::Entry& a, const char* key) { return std::strcmp(a.key, key) < 0; }
bool KeyBeforeEntry(const char* key, const LocaInfo::Entry& a) { return std::strcmp(key, a.key) < 0; }

constexpr size_t kKeyBlockSize = 65536;

}  // namespace

LocaInfo::LocaInfo(const LocaInfo& other) : Object(other), maxLineId(other.maxLineId) {
    languages.reserve(other.languages.size());
    for (const LanguageInfo* language : other.languages) {
        languages.push_back(new LanguageInfo(*language));
        if (language == other.usedLanguage) usedLanguage = languages.back();
    }
    std::map<const SectionInfo*, SectionInfo*> copies;
    sections.reserve(other.sections.size());
    for (const Entry& entry : other.sections) {
        lines.push_back(*entry.line);
        copies[entry.line] = &lines.back();
        sections.push_back(Entry{KeepKey(entry.key, ""), &lines.back()});
    }
    linesById.reserve(other.linesById.size());
    for (const SectionInfo* line : other.linesById) linesById.push_back(line != nullptr ? copies[line] : nullptr);
}

LocaInfo::~LocaInfo() {
    for (LanguageInfo* language : languages) delete language;
}

bool LocaInfo::Load(XmlElement* root) {
    if (root == nullptr) return true;
    const u32 count = root->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* child = root->GetChild(i);
        if (Named(child, "languages")) {
            ParseLanguage(child);
        } else if (Named(child, "sections")) {
            ParseSections(child);
        } else if (Named(child, "translations")) {
            ParseTranslations(child);
        }
    }
    return true;
}

void LocaInfo::ParseLanguage(XmlElement* element) {
    const u32 count = element->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* child = element->GetChild(i);
        if (!Named(child, "l")) continue;
        LanguageInfo* language = new LanguageInfo();
        language->Load(child);
        languages.push_back(language);
    }
    if (usedLanguage == nullptr && !languages.empty()) usedLanguage = languages.front();
}

const char* LocaInfo::KeepKey(const char* first, const char* second) {
    const size_t firstLength = std::strlen(first), secondLength = std::strlen(second);
    const size_t size = firstLength + secondLength + 1;
    if (keyBlockSize - keyBlockUsed < size) {
        keyBlockSize = std::max(size, kKeyBlockSize);
        keyBlocks.push_back(std::make_unique<char[]>(keyBlockSize));
        keyBlockUsed = 0;
    }
    char* key = keyBlocks.back().get() + keyBlockUsed;
    std::memcpy(key, first, firstLength);
    std::memcpy(key + firstLength, second, secondLength + 1);
    keyBlockUsed += size;
    return key;
}

SectionInfo* LocaInfo::LineAt(unsigned id) const {
    return id <= maxLineId && id < linesById.size() ? linesById[id] : nullptr;
}

void LocaInfo::ParseSections(XmlElement* element) {
    unsigned newMax = 0;
    const size_t known = sections.size();
    const u32 count = element->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* section = element->GetChild(i);
        if (!Named(section, "s")) continue;
        const String sectionName(section->GetAttributeValue("name"));
        const u32 children = section->GetNumChildren();
        for (u32 k = 0; k < children; ++k) {
            XmlElement* child = section->GetChild(k);
            if (!Named(child, "line")) continue;
            SectionInfo& line = lines.emplace_back();
            line.Load(child);
            if (SectionInfo* existing = LineAt(line.id)) {
                *existing = std::move(line);  // replaces every field; the line keeps its key
                lines.pop_back();
                continue;
            }
            sections.push_back(Entry{KeepKey(sectionName.c_str(), line.name.c_str()), &line});
            if (line.id <= kMaxLineId) newMax = std::max(newMax, line.id);
        }
    }
    const bool added = sections.size() > known;
    if (added) {
        // The new keys sorted (equal ones keep file order), then placed after
        // the equal keys read before them.
        std::stable_sort(sections.begin() + std::ptrdiff_t(known), sections.end(), KeyBefore);
        std::inplace_merge(sections.begin(), sections.begin() + std::ptrdiff_t(known), sections.end(), KeyBefore);
    }
    if (newMax > maxLineId) {
        maxLineId = newMax;
        linesById.assign(size_t(newMax) + 1, nullptr);
    }
    if (!added) return;
    // Key order: among lines sharing an id the last one wins.
    for (const Entry& entry : sections) {
        const unsigned id = entry.line->id;
        if (id < linesById.size()) linesById[id] = entry.line;
    }
}

void LocaInfo::ParseTranslations(XmlElement* element) {
    const u32 count = element->GetNumChildren();
    for (u32 i = 0; i < count; ++i) {
        XmlElement* child = element->GetChild(i);
        if (!Named(child, "t")) continue;
        SectionInfo replacement;
        replacement.Load(child);
        SectionInfo* line = LineAt(replacement.id);
        if (line == nullptr) continue;
        // The voice file, binding, priority and body part stay.
        line->text = replacement.text;
        line->wavLen = replacement.wavLen;
        line->offsetMs = replacement.offsetMs;
    }
}

void LocaInfo::GetLanguages(std::vector<String>& out) const {
    for (const LanguageInfo* language : languages) {
        if (!language->master) out.push_back(language->name);
    }
}

void LocaInfo::SetLanguageToUse(const String& language) {
    for (LanguageInfo* candidate : languages) {
        if (candidate->name.Compare(language) == 0) {
            usedLanguage = candidate;
            return;
        }
    }
}

String LocaInfo::GetUsedLanguage() const { return usedLanguage != nullptr ? usedLanguage->name : String::EMPTY; }

const String* LocaInfo::TryGetTranslationFromKey(const String& key) const {
    // The first of equal keys (find may land on any of them).
    auto it = std::lower_bound(sections.begin(), sections.end(), key.c_str(), EntryBeforeKey);
    if (it == sections.end() || std::strcmp(it->key, key.c_str()) != 0) return nullptr;
    return &it->line->text;
}

SectionInfo* LocaInfo::TryGetSectionInfoById(unsigned long id) const {
    return id < linesById.size() ? linesById[id] : nullptr;
}

SectionInfo* LocaInfo::TryGetRndSectionInfo(const String& key) const {
    const auto first = std::lower_bound(sections.begin(), sections.end(), key.c_str(), EntryBeforeKey);
    const auto last = std::upper_bound(first, sections.end(), key.c_str(), KeyBeforeEntry);
    const auto n = std::distance(first, last);
    if (n == 0) return nullptr;
    const unsigned pick = ++s_PseudoRnd;
    return std::next(first, long(pick % unsigned(n)))->line;
}

}  // namespace CData

using CDataLocaInfo = CData::LocaInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataLocaInfo, CDATA_LocaInfo, "CDATA_LocaInfo")
