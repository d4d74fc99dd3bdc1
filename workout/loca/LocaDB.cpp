#include "workout/loca/LocaDB.h"

#include <rapidxml.hpp>

#include <memory>

#include "base/files/FileBuffer.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/xml/RapidPool.h"
#include "base/xml/XmlNesting.h"
#include "workout/data/LocaInfo.h"

LocaDB::~LocaDB() { Exit(); }

void LocaDB::Init() {
    Exit();  // never leaks an earlier database
    locaInfo = new CData::LocaInfo();
    LoadLocaFile(FileSystem::Instance()->DecodePath(String("[LOCADB]/palvo__global.xml")));
}

void LocaDB::Exit() {
    delete locaInfo;
    locaInfo = nullptr;
}

void LocaDB::LoadLocaFile(const String& path) {
    if (locaInfo == nullptr) return;
    StdFile file;
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ)) return;
    // As the fast XmlReader reads (whole 32-byte blocks, parsed in place),
    // but walked as parsed: the tables are large and need no wrapper tree.
    const u32 length = file.Length();
    const u64 aligned = (u64(length) + 31u) & ~u64(31);
    std::unique_ptr<char, void (*)(void*)> buffer(
        aligned + 1 <= 0xFFFFFFFFull ? reinterpret_cast<char*>(AllocFileBuffer(u32(aligned + 1))) : nullptr,
        &FreeFileBuffer);
    if (buffer == nullptr) return;
    const u32 got = length > 0 ? file.Read(buffer.get(), u32(aligned)) : 0;
    file.Close();
    buffer.get()[got < length ? got : length] = 0;
    if (!XmlNesting::WithinDepth(buffer.get())) return;  // the parser would recurse into it
    // On the heap: the document holds a large first pool.
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    // Its pool refuses what the default heap cannot spare: a parse error.
    RapidPool::Install(*document);
    try {
        document->parse<0>(buffer.get());
    } catch (const rapidxml::parse_error&) {
        return;  // stops at the first error: nothing of the file is trusted
    }
    if (const rapidxml::xml_node<char>* root = document->first_node()) locaInfo->Load(root);
}

void LocaDB::SetLanguageToUse(const String& language) {
    if (locaInfo == nullptr) return;
    std::vector<String> languages;
    GetLanguages(languages);
    bool known = false;
    for (const String& name : languages) known = known || name.Compare(language) == 0;
    if (!known || language.Compare(GetUsedLanguage()) == 0) return;
    locaInfo->SetLanguageToUse(language);
    String lower(language);
    lower.ToLower();
    LoadLocaFile(String("[LOCADB]/palvo_") + lower + String(".xml"));
}

void LocaDB::GetLanguages(std::vector<String>& languages) const {
    if (locaInfo != nullptr) locaInfo->GetLanguages(languages);
}

String LocaDB::GetUsedLanguage() const { return locaInfo != nullptr ? locaInfo->GetUsedLanguage() : String::EMPTY; }
