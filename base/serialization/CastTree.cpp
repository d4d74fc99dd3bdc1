#include "base/serialization/CastTree.h"

#include <functional>
#include <type_traits>
#include <vector>

#include "base/core/StringTokenizer.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFile.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/XmlSerializerToObject.h"

namespace {

// What one cast made from a file takes: the cast, its node and its entry in
// the children index.
constexpr u64 kBytesPerCast = sizeof(Cast) + sizeof(tree_node<Cast*>) + 96;

// The names of a path ("/" runs separate, none is empty).
u64 CountNames(const String& path) {
    u64 names = 0;
    char previous = '/';
    for (const char* c = path.c_str(); *c != '\0'; previous = *c++) {
        if (*c != '/' && previous == '/') ++names;
    }
    return names;
}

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
    // In tree order, in place (the walk reads only the nodes' links, which
    // stay until the end): a tree that filled its heap is destroyed without
    // taking anything more from it.
    for (tree_iterator<Cast*> it = tree.begin(); it != tree.end() && it.node != nullptr; ++it) delete *it;
    children.clear();
    tree.clear();
}

size_t CastTree::ChildKeyHash::operator()(const ChildKey& key) const {
    return std::hash<std::string>()(key.name) ^ (std::hash<const void*>()(key.parent) * 31u);
}

Cast* CastTree::FindChildCast(Cast* parent, const String& name) {
    if (parent == nullptr) return nullptr;
    TreeLock guard(lock);
    const auto found = children.find(ChildKey{parent, name.c_str()});
    return found != children.end() && !found->second.empty() ? found->second.front() : nullptr;
}

void CastTree::InsertCast(Cast* cast, Cast* parent) {
    TreeLock guard(lock);
    cast->SetIterator(tree.insert(cast, parent->GetIterator()));
    cast->SetParent(parent == root ? nullptr : parent);
    children[ChildKey{parent, cast->GetName().c_str()}].push_back(cast);
}

void CastTree::Unindex(Cast* cast) {
    const auto found = children.find(ChildKey{ParentOf(cast), cast->GetName().c_str()});
    if (found == children.end()) return;
    std::vector<Cast*>& same = found->second;
    for (auto it = same.begin(); it != same.end(); ++it) {
        if (*it == cast) {
            same.erase(it);
            break;
        }
    }
    if (same.empty()) children.erase(found);
}

Cast* CastTree::CreateCast(const String& path, CastType type) {
    TreeLock guard(lock);
    StringTokenizer names(path.c_str(), "/", false);
    Cast* current = root;
    // The full name of current, grown one name at a time.
    std::string fullName;
    while (names.GetNumTokensLeft() > 0) {
        const String& name = names.GetToken();
        if (current != root) fullName += '/';
        fullName += name.c_str();
        Cast* child = FindChildCast(current, name);
        if (child == nullptr) {
            child = new Cast(name, this, type);
            InsertCast(child, current);
            String announced;
            announced.Assign(fullName.data(), fullName.data() + fullName.size());
            Notify(&CastObserver::OnCreateCast, this, announced);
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
    DestroySubtree(cast);
}

// Children first, each before its parent, in tree order; each cast's members
// go, then OnDestroyCast with its full name, then the cast. The subtree's
// nodes leave the tree in one step when the top cast is done. The walk keeps
// its own stack and the full name of the cast it is at, so neither the depth
// nor the width of the subtree costs more than one step per cast.
void CastTree::DestroySubtree(Cast* top) {
    struct Level {
        tree_node<Cast*>* node;
        // The child done last (its node stays linked until the top is
        // erased): the next is read from it only when it is due, so a cast
        // an observer destroyed meanwhile is not visited.
        tree_node<Cast*>* lastChild;
        size_t nameLength;  // of this cast's full name in path
    };
    String topName;
    top->GetFullName(topName);
    std::string path = topName.c_str();
    std::vector<Level> levels;
    levels.push_back({top->GetIterator().node, nullptr, path.size()});
    while (!levels.empty()) {
        Level& level = levels.back();
        tree_node<Cast*>* child = level.lastChild != nullptr ? level.lastChild->next_sibling : level.node->first_child;
        if (child != nullptr) {
            level.lastChild = child;
            path.resize(level.nameLength);
            path += '/';
            path += child->data->GetName().c_str();
            levels.push_back({child, nullptr, path.size()});
            continue;
        }
        const Level done = level;
        levels.pop_back();
        path.resize(done.nameLength);
        Cast* cast = done.node->data;
        cast->DeleteAllMembers();
        String fullName;
        fullName.Assign(path.data(), path.data() + path.size());
        Notify(&CastObserver::OnDestroyCast, this, fullName);
        Unindex(cast);
        if (levels.empty()) tree.erase(tree_iterator<Cast*>(done.node));
        delete cast;
    }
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
        return !serializer.WasRefusedForRoom();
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
        Cast* cast = nullptr;
        if (!IsOwnedCastType(CastType(type))) {
            cast = GetCast(name);
        } else if (Serializer::CanHold(CountNames(name) * kBytesPerCast)) {
            cast = CreateCast(name, CastType(type));
        } else {
            // Every name of the path may become a cast: an entry whose casts
            // the heap cannot hold beside its reserve is skipped, as one
            // naming no cast, and the read is refused for room.
            s->NoteLeftUnreadForRoom();
        }
        if (cast != nullptr) {
            s->SectionBegin("Cast");
            cast->Serialize(s);
            s->SectionEnd();
        }
        s->SectionEnd();
    }
}
