#pragma once
// The localisation database's front end: loads the global file
// "[LOCADB]/palvo__global.xml" (every line in the master language and the
// list of languages), then one language's file on top of it.
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

namespace CData {
class LocaInfo;
}

class LocaDB : public Singleton<LocaDB, 4> {
public:
    ~LocaDB() override;

    // A new database from the global file; an earlier one is dropped first.
    void Init();
    void Exit();
    // Adds a file's languages, lines and replacements; a file that does not
    // open (or no database) changes nothing.
    void LoadLocaFile(const String& path);
    // Loads "[LOCADB]/palvo_" + the lower-cased name + ".xml" when the name is
    // one of GetLanguages and not the language in use; else nothing.
    void SetLanguageToUse(const String& language);
    void GetLanguages(std::vector<String>& languages) const;
    String GetUsedLanguage() const;
    // Null before Init and after Exit. The sound system reads the voice lines here.
    const CData::LocaInfo* GetLocaInfo() const { return locaInfo; }

private:
    CData::LocaInfo* locaInfo = nullptr;
};
