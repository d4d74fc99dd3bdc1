#pragma once
// The localisation data: the languages, every line filed under its section
// name + line name, and the lines by numeric id. Data only grows.
//
// A language may load on the main thread while other threads look texts up
// (a panel loading on the streamer thread): loads and the language choice
// are exclusive, lookups shared. Lines stay where they are, but a later load
// may replace their fields (and free their texts): what is kept past a
// lookup, or read on another thread, is copied under the lock (the Copy...
// lookups). The pointers of the TryGet... lookups are for readers that no
// load can overlap.
#include <atomic>
#include <deque>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "base/core/Object.h"
#include "base/core/String.h"
#include "workout/data/SectionInfo.h"

class XmlElement;
namespace rapidxml {
template <class Ch>
class xml_node;
}

namespace CData {

class LanguageInfo;

// Shared by every TryGetRndSectionInfo call, from any thread.
extern std::atomic<unsigned> s_PseudoRnd;

class LocaInfo : public Object {
public:
    // Ids above this get no slot in linesById ("-1" would size it at 2^32).
    static constexpr unsigned kMaxLineId = 1000000;
    // Nor do ids at or above kFreeIdSlots + kIdSlotsPerLine x the lines held
    // (with the file being read): the table stays within a multiple of what
    // the files hold. Checked when a line is read.
    static constexpr size_t kFreeIdSlots = 65536;
    static constexpr size_t kIdSlotsPerLine = 32;
    // The highest id that gets a slot while lineCount lines are held.
    static unsigned IdLimitFor(size_t lineCount);

    // A line under its key: section name + line name, as read (a later
    // replacement of the line's fields keeps it). Both texts are in the
    // database's key blocks; the lines of one section share its name.
    struct Entry {
        const char* section;
        const char* name;
        SectionInfo* line;
    };
    // Sorted by key; equal keys in the order their lines were read.
    using SectionMap = std::vector<Entry>;

    LocaInfo() = default;
    // Deep: languages and lines are duplicated, the id table points at the copies.
    LocaInfo(const LocaInfo& other);
    LocaInfo& operator=(const LocaInfo&) = delete;
    ~LocaInfo() override;

    // Reads "languages", "sections" and "translations" children in order;
    // always true.
    bool Load(XmlElement* root);
    // The same from the root node of the in-place reader's tree.
    bool Load(const rapidxml::xml_node<char>* root);
    // Appends the names of the languages that are not master, in file order.
    void GetLanguages(std::vector<String>& out) const;
    // The first language of exactly that name; unchanged when none.
    void SetLanguageToUse(const String& language);
    String GetUsedLanguage() const;  // EMPTY before any language is known

    // The text of the first line under the key; null when none.
    const String* TryGetTranslationFromKey(const String& key) const;
    // The same text copied into out; false (out unchanged) when none.
    bool CopyTranslationFromKey(const String& key, String& out) const;
    // Null when the id has no line.
    SectionInfo* TryGetSectionInfoById(unsigned long id) const;
    // The same line copied into out; false (out unchanged) when none.
    bool CopySectionInfoById(unsigned long id, SectionInfo& out) const;
    // One of the key's lines in rotation (the second first); null when none.
    SectionInfo* TryGetRndSectionInfo(const String& key) const;
    // The same pick (the rotation advances alike) copied into out; false
    // (out unchanged) when none.
    bool CopyRndSectionInfo(const String& key, SectionInfo& out) const;

    const std::vector<LanguageInfo*>& GetLanguageList() const { return languages; }
    const SectionMap& GetSections() const { return sections; }
    unsigned GetMaxLineId() const { return maxLineId; }
    size_t GetNumIdSlots() const { return linesById.size(); }
    // How often the id table was given room for more ids (once per file at most).
    unsigned GetIdTableGrowths() const { return idTableGrowths; }
    // The bytes of the key blocks held.
    size_t GetKeyBytes() const { return keyBytes; }

private:
    // Over either tree (see the Tree policies in LocaInfo.cpp).
    template <class Tree>
    bool LoadFrom(typename Tree::Node root);
    template <class Tree>
    void ParseLanguage(typename Tree::Node element);
    template <class Tree>
    void ParseSections(typename Tree::Node element);
    template <class Tree>
    void ParseTranslations(typename Tree::Node element);
    // The line at an id that has a slot; null otherwise.
    SectionInfo* LineAt(unsigned id) const;
    // TryGetRndSectionInfo's pick, with the lock held.
    SectionInfo* PickRnd(const String& key) const;
    // A lasting copy of text (NUL-terminated) in the key blocks.
    const char* KeepText(const char* text);

    std::vector<LanguageInfo*> languages;  // owned, file order
    // Every line, in one block list: a file's lines take no heap block each,
    // and their addresses stay put as lines are added.
    std::deque<SectionInfo> lines;
    SectionMap sections;  // into lines and keyBlocks
    // Key texts packed into large blocks: no heap block per key. A section's
    // name is kept once for all its lines: the keys stay within a multiple
    // of the files' bytes.
    std::vector<std::unique_ptr<char[]>> keyBlocks;
    size_t keyBlockUsed = 0;
    size_t keyBlockSize = 0;
    size_t keyBytes = 0;  // of every key block
    std::vector<SectionInfo*> linesById;   // not owned; null where no line has the id
    unsigned maxLineId = 0;
    unsigned idLimit = 0;        // the highest id given a slot in the load under way
    unsigned idTableGrowths = 0;
    LanguageInfo* usedLanguage = nullptr;  // not owned
    mutable std::shared_mutex guard;       // exclusive for loads and the language choice
};

}  // namespace CData
