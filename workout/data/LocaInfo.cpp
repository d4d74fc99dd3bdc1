/*
 * Keeps the localised lines and finds them by key, which is section name plus line name, or by
 * numeric id. Both Load overloads feed one template, LoadFrom, which sizes the id table, applies
 * the file's elements in document order and merges the new keys into the sorted list that the
 * lookups search. Loads add up: a later file adds lines, or replaces known ones by id. Loading and
 * choosing a language take the guard exclusively, lookups share it, and the helpers without a lock
 * rely on their caller holding it.
 */
#include "workout/data/LocaInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include <rapidxml.hpp>

#include "base/core/VortaneAutoRegister.h"
#include "base/memory/MemoryAllocation.h"
#include "base/xml/XmlElement.h"
#include "workout/data/LanguageInfo.h"
#include "workout/data/NumberReader.h"
#include "workout/data/SectionInfo.h"

namespace CData {

// Shared by all LocaInfo objects. Atomic because PickRnd runs under a shared lock, where several
// threads can count it up at once.
std::atomic<unsigned> s_PseudoRnd{0};

namespace {

// The wrapped tree and the in-place reader's own: children in order (every
// node), names ("" for a nameless node), the first attribute of a name.
struct LocaDomTree {
    using Node = XmlElement*;
    template <class F>
    static void ForEachChild(Node node, F f) {
        const u32 count = node->GetNumChildren();
        for (u32 i = 0; i < count; ++i) f(node->GetChild(i));
    }
    static bool Named(Node node, const char* name) {
        return node != nullptr && std::strcmp(node->GetName(), name) == 0;
    }
    static const char* Attribute(Node node, const char* name) { return node->GetAttributeValue(name); }
    static void LoadLine(SectionInfo& line, Node node) { line.Load(node); }
    static void LoadLanguage(LanguageInfo& language, Node node) { language.Load(node); }
};

struct LocaRapidTree {
    using Node = const rapidxml::xml_node<char>*;
    template <class F>
    static void ForEachChild(Node node, F f) {
        for (Node child = node->first_node(); child != nullptr; child = child->next_sibling()) f(child);
    }
    // The lengths are compared first, so memcmp stays inside the node's name, which rapidxml need
    // not end with a zero.
    static bool Named(Node node, const char* name) {
        const std::size_t size = std::strlen(name);
        return node->name_size() == size && std::memcmp(node->name(), name, size) == 0;
    }
    static const char* Attribute(Node node, const char* name) {
        const rapidxml::xml_attribute<char>* a = node->first_attribute(name, std::strlen(name), true);
        return a != nullptr ? a->value() : "";
    }
    static void LoadLine(SectionInfo& line, Node node) { line.Load(node); }
    // Few: through the wrapper, as the other tree.
    static void LoadLanguage(LanguageInfo& language, Node node) {
        XmlElement element(const_cast<rapidxml::xml_node<char>*>(node));
        language.Load(&element);
    }
};

// Keys order as String::Compare does: strcmp over section name + line name.
// A cursor over the two parts of a key, read as one text.
struct KeyCursor {
    const char* at;
    const char* then;  // the line name while at is in the section name
    unsigned char Peek() {
        // A loop, since the section name may be empty; it ends because then becomes null after one
        // switch. Section "ab" with line "c" reads the same as the key "abc".
        while (*at == '\0' && then != nullptr) {
            at = then;
            then = nullptr;
        }
        return static_cast<unsigned char>(*at);
    }
};

int CompareKeys(KeyCursor a, KeyCursor b) {
    for (;;) {
        // Bytes above 127 must sort as unsigned, as strcmp does, or KeyBefore's short cut would
        // disagree with this order.
        const unsigned char ca = a.Peek(), cb = b.Peek();
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
        ++a.at;
        ++b.at;
    }
}

bool KeyBefore(const LocaInfo::Entry& a, const LocaInfo::Entry& b) {
    // Equal pointers mean the same kept section name, so the shared start can be skipped. Equal
    // names kept twice have different pointers and take the full comparison, with the same
    // outcome.
    if (a.section == b.section) return std::strcmp(a.name, b.name) < 0;  // one section's lines
    return CompareKeys(KeyCursor{a.section, a.name}, KeyCursor{b.section, b.name}) < 0;
}
int CompareToKey(const LocaInfo::Entry& a, const char* key) {
    return CompareKeys(KeyCursor{a.section, a.name}, KeyCursor{key, nullptr});
}
// lower_bound passes the entry first and upper_bound the key first, hence two predicates; both go
// through CompareToKey so that they agree on which keys are equal.
bool EntryBeforeKey(const LocaInfo::Entry& a, const char* key) { return CompareToKey(a, key) < 0; }
bool KeyBeforeEntry(const char* key, const LocaInfo::Entry& a) { return CompareToKey(a, key) > 0; }

constexpr size_t kKeyBlockSize = 65536;

}  // namespace

// Copies deeply: entries and id slots hold pointers, so they are built anew to point at this
// object's lines. The new object needs no lock of its own, as no other thread knows it yet.
LocaInfo::LocaInfo(const LocaInfo& other) : Object(other) {
    std::shared_lock<std::shared_mutex> lock(other.guard);
    maxLineId = other.maxLineId;
    languages.reserve(other.languages.size());
    for (const LanguageInfo* language : other.languages) {
        languages.push_back(new LanguageInfo(*language));
        if (language == other.usedLanguage) usedLanguage = languages.back();
    }
    std::map<const SectionInfo*, SectionInfo*> copies;
    std::map<const char*, const char*> sectionNames;  // shared as in the original
    sections.reserve(other.sections.size());
    for (const Entry& entry : other.sections) {
        lines.push_back(*entry.line);
        copies[entry.line] = &lines.back();
        const char*& section = sectionNames[entry.section];
        // One kept text per old pointer, so KeyBefore's pointer test works in the copy too.
        if (section == nullptr) section = KeepText(entry.section);
        sections.push_back(Entry{section, KeepText(entry.name), &lines.back()});
    }
    linesById.reserve(other.linesById.size());
    for (const SectionInfo* line : other.linesById) linesById.push_back(line != nullptr ? copies[line] : nullptr);
}

// Languages are raw pointers and need deleting; the lines and kept names go with their containers.
LocaInfo::~LocaInfo() {
    for (LanguageInfo* language : languages) delete language;
}

bool LocaInfo::Load(XmlElement* root) {
    // Held for the whole load, because until the final merge the new keys are out of order and a
    // binary search could miss them.
    std::unique_lock<std::shared_mutex> lock(guard);
    return LoadFrom<LocaDomTree>(root);
}

bool LocaInfo::Load(const rapidxml::xml_node<char>* root) {
    std::unique_lock<std::shared_mutex> lock(guard);
    return LoadFrom<LocaRapidTree>(root);
}

template <class Tree>
bool LocaInfo::LoadFrom(typename Tree::Node root) {
    if (root == nullptr) return true;
    // One look at the file's lines first: the id table is sized once for the
    // file, not again at every "sections" element that raises the highest id
    // (each old table would leave a hole the next cannot use).
    size_t fileLines = 0;
    unsigned fileMaxId = 0;
    Tree::ForEachChild(root, [&](typename Tree::Node child) {
        if (!Tree::Named(child, "sections")) return;
        Tree::ForEachChild(child, [&](typename Tree::Node section) {
            if (!Tree::Named(section, "s")) return;
            Tree::ForEachChild(section, [&](typename Tree::Node line) {
                if (!Tree::Named(line, "line")) return;
                ++fileLines;
                // A negative id turns into a very large unsigned one, -1 into 4294967295, and so
                // meets the limit test like any other high id.
                const unsigned id = unsigned(NumberReader::AtoI(Tree::Attribute(line, "id")));
                if (id <= kMaxLineId) fileMaxId = std::max(fileMaxId, id);
            });
        });
    });
    // The ceiling grows with the number of lines, so one stray high id cannot demand a huge table.
    idLimit = IdLimitFor(lines.size() + fileLines);
    const unsigned wanted = std::min(fileMaxId, idLimit);
    if (size_t(wanted) + 1 > linesById.capacity() && wanted > maxLineId) {
        if (MemoryAllocation::CanAllocate(sizeof(SectionInfo*) * (size_t(wanted) + 1))) {
            linesById.reserve(size_t(wanted) + 1);
            ++idTableGrowths;
        } else {
            idLimit = maxLineId;  // the heaps cannot hold the table: no new slots
        }
    }
    const size_t known = sections.size();
    // Document order counts: translations change lines that already have a slot, so they must
    // follow their sections.
    Tree::ForEachChild(root, [&](typename Tree::Node child) {
        if (Tree::Named(child, "languages")) {
            ParseLanguage<Tree>(child);
        } else if (Tree::Named(child, "sections")) {
            ParseSections<Tree>(child);
        } else if (Tree::Named(child, "translations")) {
            ParseTranslations<Tree>(child);
        }
    });
    // ParseSections sorts each element's keys alone, so a file with two such elements leaves two
    // sorted runs; the lookups need one.
    if (sections.size() > known) {
        // The file's keys sorted once (equal ones in the order they were
        // read), then placed after the equal keys read before them.
        std::stable_sort(sections.begin() + std::ptrdiff_t(known), sections.end(), KeyBefore);
        std::inplace_merge(sections.begin(), sections.begin() + std::ptrdiff_t(known), sections.end(), KeyBefore);
    }
    return true;
}

// Without lines the limit is kFreeIdSlots - 1, and each line adds kIdSlotsPerLine, up to
// kMaxLineId. The minimum is taken as size_t, before the cast could cut a large value.
unsigned LocaInfo::IdLimitFor(size_t lineCount) {
    const size_t limit = kFreeIdSlots - 1 + kIdSlotsPerLine * lineCount;
    return unsigned(std::min(limit, size_t(kMaxLineId)));
}

template <class Tree>
void LocaInfo::ParseLanguage(typename Tree::Node element) {
    Tree::ForEachChild(element, [&](typename Tree::Node child) {
        if (!Tree::Named(child, "l")) return;
        LanguageInfo* language = new LanguageInfo();
        Tree::LoadLanguage(*language, child);
        languages.push_back(language);
    });
    // The first language read stays in use until SetLanguageToUse picks another; later files do
    // not change it.
    if (usedLanguage == nullptr && !languages.empty()) usedLanguage = languages.front();
}

// Packs texts into large blocks. The blocks never move, so a returned pointer stays valid as long
// as the object. With 6 bytes left, a five-letter text and its zero fit; a six-letter one starts a
// new block, and the 6 bytes stay unused.
const char* LocaInfo::KeepText(const char* text) {
    const size_t size = std::strlen(text) + 1;
    if (keyBlockSize - keyBlockUsed < size) {
        keyBlockSize = std::max(size, kKeyBlockSize);
        keyBlocks.push_back(std::make_unique<char[]>(keyBlockSize));
        keyBytes += keyBlockSize;
        keyBlockUsed = 0;
    }
    char* kept = keyBlocks.back().get() + keyBlockUsed;
    std::memcpy(kept, text, size);
    keyBlockUsed += size;
    return kept;
}

// Takes no lock: the parsers call it inside Load, which already holds the guard exclusively.
SectionInfo* LocaInfo::LineAt(unsigned id) const {
    return id <= maxLineId && id < linesById.size() ? linesById[id] : nullptr;
}

template <class Tree>
void LocaInfo::ParseSections(typename Tree::Node element) {
    unsigned newMax = 0;
    const size_t first = sections.size();
    Tree::ForEachChild(element, [&](typename Tree::Node section) {
        if (!Tree::Named(section, "s")) return;
        // Lives as long as the tree: kept once, with the first new line.
        const char* sectionName = Tree::Attribute(section, "name");
        const char* keptName = nullptr;
        Tree::ForEachChild(section, [&](typename Tree::Node child) {
            if (!Tree::Named(child, "line")) return;
            // Parsed in its final place, because entries and id slots keep its address; lines must
            // therefore not move its elements as it grows.
            SectionInfo& line = lines.emplace_back();
            Tree::LoadLine(line, child);
            // Slots are filled after this walk, so this finds lines of earlier elements. Two new
            // lines with id 7 in one element both stay as entries.
            if (SectionInfo* existing = LineAt(line.id)) {
                *existing = std::move(line);  // replaces every field; the line keeps its key
                lines.pop_back();
                return;
            }
            if (keptName == nullptr) keptName = KeepText(sectionName);
            // The key is a separate copy of the name, so replacing the line later cannot upset the
            // sort order.
            sections.push_back(Entry{keptName, KeepText(line.name.c_str()), &line});
            if (line.id <= idLimit) newMax = std::max(newMax, line.id);
        });
    });
    if (newMax > maxLineId) {
        maxLineId = newMax;
        if (size_t(newMax) + 1 > linesById.capacity()) ++idTableGrowths;  // not sized for the file
        linesById.resize(size_t(newMax) + 1, nullptr);
    }
    if (sections.size() == first) return;
    // The slots of this element's new lines, in key order: among lines
    // sharing an id the last one wins. Lines read before keep theirs: a new
    // line only comes in where its id had no line. A line whose id was above
    // the limit when it was read never gets a slot.
    std::stable_sort(sections.begin() + std::ptrdiff_t(first), sections.end(), KeyBefore);
    // With keys "ab" and "ac" sharing id 7, slot 7 ends with "ac", whatever their order in the
    // file.
    for (auto it = sections.begin() + std::ptrdiff_t(first); it != sections.end(); ++it) {
        const unsigned id = it->line->id;
        if (id <= idLimit && id < linesById.size()) linesById[id] = it->line;
    }
}

template <class Tree>
void LocaInfo::ParseTranslations(typename Tree::Node element) {
    Tree::ForEachChild(element, [&](typename Tree::Node child) {
        if (!Tree::Named(child, "t")) return;
        SectionInfo replacement;
        Tree::LoadLine(replacement, child);
        SectionInfo* line = LineAt(replacement.id);
        // Matching is by id alone, so a line without a slot cannot be translated.
        if (line == nullptr) return;
        // The voice file, binding, priority and body part stay.
        line->text = replacement.text;
        line->wavLen = replacement.wavLen;
        line->offsetMs = replacement.offsetMs;
    });
}

void LocaInfo::GetLanguages(std::vector<String>& out) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    for (const LanguageInfo* language : languages) {
        if (!language->master) out.push_back(language->name);
    }
}

void LocaInfo::SetLanguageToUse(const String& language) {
    std::unique_lock<std::shared_mutex> lock(guard);
    // Case counts, the first match wins, and an unknown name leaves the language in use unchanged.
    // The loaded texts are not touched.
    for (LanguageInfo* candidate : languages) {
        if (candidate->name.Compare(language) == 0) {
            usedLanguage = candidate;
            return;
        }
    }
}

String LocaInfo::GetUsedLanguage() const {
    std::shared_lock<std::shared_mutex> lock(guard);
    return usedLanguage != nullptr ? usedLanguage->name : String::EMPTY;
}

const String* LocaInfo::TryGetTranslationFromKey(const String& key) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    // The first of equal keys (find may land on any of them).
    auto it = std::lower_bound(sections.begin(), sections.end(), key.c_str(), EntryBeforeKey);
    // lower_bound stops at the first entry not before the key, which may hold a different one, so
    // equality is tested.
    if (it == sections.end() || CompareToKey(*it, key.c_str()) != 0) return nullptr;
    return &it->line->text;
}

// Copies while the lock is held, so a Load on another thread cannot change the text midway. When
// it returns false, out is untouched.
bool LocaInfo::CopyTranslationFromKey(const String& key, String& out) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    auto it = std::lower_bound(sections.begin(), sections.end(), key.c_str(), EntryBeforeKey);
    if (it == sections.end() || CompareToKey(*it, key.c_str()) != 0) return false;
    out = it->line->text;
    return true;
}

SectionInfo* LocaInfo::TryGetSectionInfoById(unsigned long id) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    return id < linesById.size() ? linesById[id] : nullptr;
}

bool LocaInfo::CopySectionInfoById(unsigned long id, SectionInfo& out) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    const SectionInfo* line = id < linesById.size() ? linesById[id] : nullptr;
    if (line == nullptr) return false;
    out = *line;
    return true;
}

// Picks from the run of entries with this key, by a counter rather than true chance: with three
// lines and the counter going from 4 to 5, 5 % 3 = 2 gives the third. Other keys advance the same
// counter. The caller must hold the guard.
SectionInfo* LocaInfo::PickRnd(const String& key) const {
    const auto first = std::lower_bound(sections.begin(), sections.end(), key.c_str(), EntryBeforeKey);
    const auto last = std::upper_bound(first, sections.end(), key.c_str(), KeyBeforeEntry);
    const auto n = std::distance(first, last);
    if (n == 0) return nullptr;
    const unsigned pick = ++s_PseudoRnd;
    return std::next(first, long(pick % unsigned(n)))->line;
}

// PickRnd does not lock, as a thread must not lock a shared_mutex it already holds.
SectionInfo* LocaInfo::TryGetRndSectionInfo(const String& key) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    return PickRnd(key);
}

bool LocaInfo::CopyRndSectionInfo(const String& key, SectionInfo& out) const {
    std::shared_lock<std::shared_mutex> lock(guard);
    const SectionInfo* line = PickRnd(key);
    if (line == nullptr) return false;
    out = *line;
    return true;
}

}  // namespace CData

using CDataLocaInfo = CData::LocaInfo;
VORTANE_AUTO_REGISTER_NAMED(Object, CDataLocaInfo, CDATA_LocaInfo, "CDATA_LocaInfo")
