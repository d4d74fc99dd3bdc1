#include "workout/loca/LocaDB.h"

#include <memory>

#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlReader.h"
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
    XmlReader reader;
    std::unique_ptr<XmlDocument> document(reader.Read(&file, true));
    file.Close();
    locaInfo->Load(document->GetRootElement());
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
