#include "workout/loca/LocaDB.h"

#include "workout/data/LocaInfo.h"

LocaDB::~LocaDB() { Exit(); }

void LocaDB::Init() {
    Exit();
    locaInfo = new CData::LocaInfo();
}

void LocaDB::Exit() {
    delete locaInfo;
    locaInfo = nullptr;
}

void LocaDB::LoadLocaFile(const String&) {}

void LocaDB::SetLanguageToUse(const String&) {}

void LocaDB::GetLanguages(std::vector<String>&) const {}

String LocaDB::GetUsedLanguage() const { return String::EMPTY; }
