#pragma once
// The localisation database's front end.
//
// Lacks, until the localisation database lands: reading the files. Init
// makes an empty CData::LocaInfo: no language, no line; choosing a language
// therefore does nothing.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

namespace CData {
class LocaInfo;
}

class LocaDB : public Singleton<LocaDB, 4> {
public:
    ~LocaDB() override;

    void Init();
    void Exit();
    void LoadLocaFile(const String& path);
    void SetLanguageToUse(const String& language);
    void GetLanguages(std::vector<String>& languages) const;
    String GetUsedLanguage() const;
    // Null before Init and after Exit.
    const CData::LocaInfo* GetLocaInfo() const { return locaInfo; }

private:
    CData::LocaInfo* locaInfo = nullptr;
};
