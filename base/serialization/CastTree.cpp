#include "base/serialization/CastTree.h"

#include <type_traits>
#include <vector>

#include "base/core/StringTokenizer.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/XmlSerializerToObject.h"

namespace {

// RAII for the tree lock (never held across a longjmp).
struct TreeLock {
    explicit TreeLock(CriticalSection& l) : lock(l) { lock.Lock(); }
    ~TreeLock() { lock.Unlock(); }
    CriticalSection& lock;
};

}  // namespace

CastTree::CastTree() {
    root = new Cast(String("__root__"), this, CAST_TYPE_EXTERNAL);
    root->SetIterator(tree.insertAtHead(root));
    observers.Reserve(16);
}

CastTree::~CastTree() {
    std::vector<Cast*> casts;
    for (tree_iterator<Cast*> it = tree.begin(); it != tree.end() && it.node != nullptr; ++it) casts.push_back(*it);
    for (Cast* cast : casts) delete cast;
    tree.clear();
}

Cast* CastTree::FindChildCast(Cast* parent, const String& name) {
    if (parent == nullptr) return nullptr;
    TreeLock guard(lock);
    for (auto it = tree.beginSiblings(parent->GetIterator()); it != tree.endSiblings(parent->GetIterator()); ++it) {
        if ((*it)->GetName().Compare(name) == 0) return *it;
    }
    return nullptr;
}

void CastTree::InsertCast(Cast* cast, Cast* parent) {
    TreeLock guard(lock);
    cast->SetIterator(tree.insert(cast, parent->GetIterator()));
    cast->SetParent(parent == root ? nullptr : parent);
}

Cast* CastTree::CreateCast(const String& path, CastType type) {
    TreeLock guard(lock);
    StringTokenizer names(path.c_str(), "/", false);
    Cast* current = root;
    while (names.GetNumTokensLeft() > 0) {
        const String name = names.GetToken();
        Cast* child = FindChildCast(current, name);
        if (child == nullptr) {
            child = new Cast(name, this, type);
            InsertCast(child, current);
            String fullName;
            child->GetFullName(fullName);
            Notify(&CastObserver::OnCreateCast, this, fullName);
        }
        current = child;
    }
    return current;
}

Cast* CastTree::GetCast(const String& path) {
    TreeLock guard(lock);
    StringTokenizer names(path.c_str(), "/", false);
    Cast* current = root;
    while (current != nullptr && names.GetNumTokensLeft() > 0) current = FindChildCast(current, names.GetToken());
    return current;
}

void CastTree::DestroyCast(const String& path) {
    TreeLock guard(lock);
    DestroyCast(GetCast(path));
}

void CastTree::DestroyCast(Cast* cast) {
    // The root lives as long as the tree.
    if (cast == nullptr || cast == root) return;
    TreeLock guard(lock);
    DestroyCastRecursive(cast->GetIterator(), true);
}

void CastTree::DestroyCastRecursive(tree_iterator<Cast*> it, bool erase) {
    const unsigned count = tree.children(it);
    for (unsigned i = 0; i < count; ++i) {
        tree_iterator<Cast*> child = tree.child(it, i);
        if (child.node != nullptr) DestroyCastRecursive(child, false);
    }
    Cast* cast = *it;
    cast->DeleteAllMembers();
    String fullName;
    cast->GetFullName(fullName);
    Notify(&CastObserver::OnDestroyCast, this, fullName);
    if (erase) tree.erase(it);
    delete cast;
}

void CastTree::AddObserver(CastObserver* observer) {
    TreeLock guard(lock);
    observers.Add(observer);
}

void CastTree::RemoveObserver(CastObserver* observer) {
    TreeLock guard(lock);
    observers.Remove(observer);
}

bool CastTree::Load(const String& path) {
    Cast* cast = GetCast(path);
    if (cast == nullptr) return false;
    // Reads one stored form with a serializer of the type the tag names.
    auto loadFrom = [&](const String& name, auto readerTag) {
        using Reader = typename decltype(readerTag)::type;
        StdFile file(name.c_str(), File::FILE_ACCESS_READ);
        if (!file.IsValid()) return false;
        Reader serializer(&file);
        file.Close();
        // A malformed file is not read at all: the casts keep their state.
        if (!serializer.IsValid()) return false;
        serializer.SectionBegin("Cast");
        Serialize(&serializer, cast);
        serializer.SectionEnd();
        return true;
    };
    FileSystem* fileSystem = FileSystem::Instance();
    const String bml = cast->GetFilename() + String(".bml");
    if (fileSystem->FileExists(bml.c_str())) {
        return loadFrom(bml, std::type_identity<BinXmlSerializerToObject>{});
    }
    const String xml = cast->GetFilename() + String(".xml");
    if (fileSystem->FileExists(xml.c_str())) {
        return loadFrom(xml, std::type_identity<XmlSerializerToObject>{});
    }
    return false;
}

void CastTree::Serialize(Serializer* s, Cast* start) {
    if (start == nullptr) return;
    if (!s->IsReading()) {
        // Casts in pre-order from start; the tree must not change meanwhile.
        TreeLock guard(lock);
        const tree_iterator<Cast*> stop = tree.end(start->GetIterator());
        int k = 0;
        for (tree_iterator<Cast*> it = start->GetIterator(); it.node != nullptr && it != stop; ++it, ++k) {
            Cast* cast = *it;
            s->SectionBegin(String::Create("Cast_%d", k).c_str());
            String fullName;
            cast->GetFullName(fullName);
            int type = int(cast->GetCastType());
            s->Update("Name", &fullName);
            s->Update("CastType", &type);
            s->SectionBegin("Cast");
            cast->Serialize(s);
            s->SectionEnd();
            s->SectionEnd();
        }
        return;
    }
    const unsigned count = s->ContainerBegin(0);
    for (unsigned k = 0; k < count; ++k) {
        s->SectionBegin(String::Create("Cast_%d", int(k)).c_str());
        String name;
        int type = 0;
        s->Update("Name", &name);
        s->Update("CastType", &type);
        Cast* cast = IsOwnedCastType(CastType(type)) ? CreateCast(name, CastType(type)) : GetCast(name);
        if (cast != nullptr) {
            s->SectionBegin("Cast");
            cast->Serialize(s);
            s->SectionEnd();
        }
        s->SectionEnd();
    }
}
