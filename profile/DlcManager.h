#pragma once
// The index of downloadable content: finds package meta files in folders of
// the disc by file-name masks, keeps one package per id (the highest version
// wins) and keeps an XML index of the known packages in the save storage, so
// a later run need not read meta files it already knows. The search runs on
// "DlcLoadingThread"; the owner polls IsLoadingDone before it reads or
// changes anything (the thread takes no lock).
//
// The index file is 262,144 bytes: the text, then zeros. Values in it are
// escaped (& < > "), so no value can close its attribute and forge a
// package; its last byte always stays zero and a read stops at the first
// zero byte.
#include <vector>

#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/core/String.h"
#include "profile/DlcPackage.h"

class WorkerThread;

class DlcManager : public Singleton<DlcManager, 4> {
public:
    static constexpr unsigned kIndexSize = 262144;

    DlcManager() = default;
    ~DlcManager() override;

    void Init();
    // Ends the worker; the lists and packages stay.
    void Exit();
    void SetIndexName(const String& name);  // "" means no index
    // Decodes the path shortcuts; each folder and mask is kept once.
    void AddLocation(const String& folder);
    void AddFilemask(const String& mask);
    // Starts a load on the worker unless one is running.
    void LoadDlcPackages(bool reload, bool readIndex, bool writeIndex);
    bool IsLoadingDone() const;
    unsigned GetNumDlcPackages() const { return unsigned(packages.size()); }
    // An index past the count asserts in debug builds and answers an empty
    // package.
    DlcPackage GetDlcPackage(unsigned index) const;

    // Invalid packages are ignored; a known id keeps the higher version.
    void AddDlcPackage(const DlcPackage& package);
    // An index that cannot be read or parsed adds nothing.
    void LoadIndexFile(const String& name);
    void WriteIndexFile(const String& name);
    // The index text of the valid packages that fit `room` bytes (with the
    // header and closing lines), in order; later packages are dropped.
    std::string BuildIndexText(unsigned room) const;
    void EnumerateInstalledDlcPackages(bool reload);
    void LoadAsync(void*);

private:
    WorkerThread* worker = nullptr;
    Delegate<void, void*>* loadDelegate = nullptr;
    bool reload = false;
    bool readIndex = false;
    bool writeIndex = false;
    std::vector<String> locations;
    std::vector<String> fileMasks;
    std::vector<DlcPackage> packages;
    String indexName;
};
