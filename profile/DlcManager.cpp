/*
 * Gathers package descriptions from the save storage's index and from meta files in the registered
 * folders, and merges them into one list. LoadDlcPackages stores its flags and starts LoadAsync on
 * the worker, which reads the index, reloads known packages, searches the folders and writes the
 * index, as the flags ask. Index entries and found files both enter the list through
 * AddDlcPackage, which settles duplicates. Init must come before a load, and folders, masks and
 * the index name must be set by then.
 */
#include "profile/DlcManager.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/core/StringUtil.h"
#include "base/files/FileSystem.h"
#include "base/threads/WorkerThread.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlReader.h"
#include "platform/dvd/DVD.h"
#include "profile/ProfileStorage.h"

namespace {

constexpr int kWorkerPriority = 24;
constexpr unsigned kWorkerStack = 0x10000;

// 32-byte aligned, zeroed.
struct IndexBuffer {
    // The trailing () zeroes the array; WriteIndexFile relies on this for the bytes after its
    // text.
    IndexBuffer() : bytes(new (std::align_val_t(32)) unsigned char[DlcManager::kIndexSize]()) {}
    // Memory from the aligned new must go back through the delete with the same alignment.
    ~IndexBuffer() { ::operator delete[](bytes, std::align_val_t(32)); }
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;
    unsigned char* bytes;
};

// An attribute value as XML text.
std::string Escape(const String& value) {
    // Each source character is looked at once, so the '&' of an inserted entity is not escaped
    // again: a<b becomes a&lt;b.
    std::string out;
    for (const char* c = value.c_str(); *c != '\0'; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *c;
        }
    }
    return out;
}

const char kHeader[] = "<DlcIndex>\n";
const char kClosing[] = "</DlcIndex>\n";

}  // namespace

DlcManager::~DlcManager() { Exit(); }

void DlcManager::Init() {
    // A second Init would otherwise leak the first worker and its delegate.
    Exit();
    worker = new WorkerThread(kWorkerPriority, kWorkerStack, 0, "DlcLoadingThread");
    loadDelegate = new Delegate<void, void*>(this, &DlcManager::LoadAsync);
}

void DlcManager::Exit() {
    // The worker goes first because a running load was started through loadDelegate, which must
    // outlive it.
    delete worker;  // finishes a running load
    worker = nullptr;
    delete loadDelegate;
    loadDelegate = nullptr;
}

void DlcManager::SetIndexName(const String& name) { indexName = name; }

void DlcManager::AddLocation(const String& folder) {
    // Comparing decoded paths makes a shortcut and its written-out folder count as one.
    const String decoded = FileSystem::Instance()->DecodePath(folder);
    for (const String& known : locations) {
        if (known.Compare(decoded) == 0) return;
    }
    locations.push_back(decoded);
}

void DlcManager::AddFilemask(const String& mask) {
    for (const String& known : fileMasks) {
        if (known.Compare(mask) == 0) return;
    }
    fileMasks.push_back(mask);
}

void DlcManager::LoadDlcPackages(bool reloadKnown, bool readIndexFirst, bool writeIndexAfter) {
    if (worker == nullptr || !worker->IsWorkDone()) return;
    // The flags are set before StartWork because LoadAsync reads them on the worker; the check
    // above keeps them unchanged during a running load.
    reload = reloadKnown;
    readIndex = readIndexFirst;
    writeIndex = writeIndexAfter;
    worker->StartWork(loadDelegate, nullptr);
}

// No worker counts as done, so polling before Init or after Exit does not wait forever.
bool DlcManager::IsLoadingDone() const { return worker == nullptr || worker->IsWorkDone(); }

DlcPackage DlcManager::GetDlcPackage(unsigned index) const {
    assert(index < packages.size());
    return index < packages.size() ? packages[index] : DlcPackage();
}

void DlcManager::AddDlcPackage(const DlcPackage& package) {
    if (!package.IsValid()) return;
    for (DlcPackage& known : packages) {
        if (known.GetId().Compare(package.GetId()) != 0) continue;
        // An equal version keeps the known package; a higher one replaces it in the same place, so
        // the list order stays.
        if (known.GetVersion() < package.GetVersion()) known = package;
        return;
    }
    packages.push_back(package);
}

void DlcManager::LoadAsync(void*) {
    const bool hasIndex = indexName.Length() > 0;
    // The index comes first so that the search can skip the files it names.
    if (readIndex && hasIndex) LoadIndexFile(indexName);
    if (reload) {
        // Reloading in place also picks up a meta file changed under the same version number,
        // which AddDlcPackage would ignore.
        for (DlcPackage& package : packages) package.Reload();
    }
    EnumerateInstalledDlcPackages(reload);
    // Written last, so that it includes what the search has just found.
    if (writeIndex && hasIndex) WriteIndexFile(indexName);
}

void DlcManager::EnumerateInstalledDlcPackages(bool reloadKnown) {
    if (locations.empty() || fileMasks.empty()) return;
    for (const String& location : locations) {
        for (const String& mask : fileMasks) {
            DVDDir dir;
            if (!DVDOpenDir(location.c_str(), &dir)) continue;
            DVDDirEntry entry;
            while (DVDReadDir(&dir, &entry)) {
                if (entry.isDir || entry.name == nullptr) continue;
                if (!StringUtil::Match(entry.name, mask.c_str())) continue;
                const String path = location + "/" + entry.name;
                bool known = false;
                for (const DlcPackage& package : packages) {
                    known = known || package.GetMetaFilePath().Compare(path) == 0;
                }
                // A known file is recognised by its path alone, before it is opened, which is the
                // time the index saves.
                if (known && !reloadKnown) continue;
                // A fresh object for each file: an incomplete element leaves the valid flag as it
                // was, so a reused one could pass as valid.
                DlcPackage package;
                package.LoadFromXmlFile(path);
                AddDlcPackage(package);
            }
            DVDCloseDir(&dir);
        }
    }
}

void DlcManager::LoadIndexFile(const String& name) {
    IndexBuffer buffer;
    if (ProfileStorage::Instance()->LoadProfile(buffer.bytes, kIndexSize, name).code != 0) return;
    // The text ends at the first zero byte, at the latest the buffer's last.
    buffer.bytes[kIndexSize - 1] = 0;
    XmlReader reader;
    std::unique_ptr<XmlDocument> document(reader.Read(reinterpret_cast<const char*>(buffer.bytes)));
    if (document->HasParseError()) return;  // as a meta file: nothing from a broken text
    XmlElement* root = document->GetRootElement();
    if (root == nullptr) return;
    for (u32 i = 0; i < root->GetNumChildren(); ++i) {
        XmlElement* meta = root->GetChild(i);
        if (meta == nullptr) continue;
        // The path is set before the element is read, because the content folder is derived from
        // it.
        DlcPackage package;
        package.SetMetaFilePath(String(meta->HasAttribute("path") ? meta->GetAttributeValue("path") : ""));
        package.LoadFromXmlElement(meta->GetChild("Dlc", 0));
        AddDlcPackage(package);
    }
}

std::string DlcManager::BuildIndexText(unsigned room) const {
    std::string text = kHeader;
    // The closing line always fits, and the last byte stays zero; a room
    // smaller than that takes no entry.
    const size_t fixed = std::strlen(kHeader) + std::strlen(kClosing) + 1;
    size_t left = room > fixed ? room - fixed : 0;
    for (const DlcPackage& package : packages) {
        if (!package.IsValid()) continue;
        std::string entry = "\t<DlcMeta path=\"" + Escape(package.GetMetaFilePath()) + "\">\n";
        entry += "\t\t<Dlc ID=\"" + Escape(package.GetId()) + "\" name=\"" + Escape(package.GetName()) +
                 "\" version=\"" + std::to_string(package.GetVersion()) + "\" content=\"" +
                 Escape(package.GetContentPathRel()) + "\">\n";
        for (const auto& [key, value] : package.GetAttributes()) {
            entry += "\t\t\t<Attribute name=\"" + Escape(key) + "\" value=\"" + Escape(value) + "\" />\n";
        }
        entry += "\t\t</Dlc>\n\t</DlcMeta>\n";
        // An entry goes in whole or not at all, which keeps the XML well formed. The first one too
        // large ends the list, even if a shorter one follows.
        if (entry.size() > left) break;
        text += entry;
        left -= entry.size();
    }
    text += kClosing;
    return text;
}

void DlcManager::WriteIndexFile(const String& name) {
    IndexBuffer buffer;
    const std::string text = BuildIndexText(kIndexSize);
    // The text is at most kIndexSize - 1 bytes long, so the copy stays inside the buffer and
    // leaves the final zero.
    std::memcpy(buffer.bytes, text.data(), text.size());
    ProfileStorage::Instance()->SaveProfile(buffer.bytes, kIndexSize, name, ProfileStorage::OPERATING_MODE_WAIT);
}
