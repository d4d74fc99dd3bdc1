#pragma once
// The program's tree of casts under a root "__root__" (never part of a path),
// addressed by '/'-separated paths such as "a/b".
//
// The tree and the observer list are guarded by one re-entrant lock: a cast
// may be created or loaded on the "Loader" thread while the main thread looks
// up others. Observers are called with the lock held, on the thread that
// changed the tree.
//
// Children are found by name through an index kept beside the tree (a cast's
// name stays as it was when it entered the tree), so creating and finding a
// cast costs the same among 10 siblings as among 40,000; creating, naming and
// destroying a path costs its length, not its length cubed, and destruction
// walks the subtree without recursion (the Loader's stack is 256 KB).
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/ReferenceCounted.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastObserver.h"
#include "base/serialization/ObserverList.h"
#include "base/serialization/ntree.h"
#include "base/threads/CriticalSection.h"

class Serializer;

class CastTree : public ReferenceCounted {
public:
    CastTree();
    // Deletes every cast (members are removed, no OnDestroyCast is sent).
    ~CastTree() override;

    // Creates the casts of the path that are missing (announcing each);
    // existing ones keep their types. The root for an empty path.
    Cast* CreateCast(const String& path, CastType type);
    // Null as soon as a name is missing; the root for an empty path.
    Cast* GetCast(const String& path);
    Cast* FindChildCast(Cast* parent, const String& name);
    void InsertCast(Cast* cast, Cast* parent);
    // Destroys the cast and its subtree, children first; a path that names no
    // cast (or the root) is ignored.
    void DestroyCast(const String& path);
    void DestroyCast(Cast* cast);
    // Reads the cast's file (its file name + ".bml", else + ".xml"); true
    // when a file was read whole. False too when the heap could not spare
    // all it makes: the casts and members it could not hold are not made
    // (those before them are).
    bool Load(const String& path);
    void Serialize(Serializer* serializer, Cast* start);

    Cast* GetRoot() const { return root; }
    void AddObserver(CastObserver* observer);
    void RemoveObserver(CastObserver* observer);
    template <class Method, class... Args>
    void Notify(Method method, Args&&... args) {
        lock.Lock();
        const ObserverList<CastObserver> current = observers;
        lock.Unlock();
        current.Notify(method, std::forward<Args>(args)...);
    }
    CriticalSection& GetLock() const { return lock; }

private:
    // A child's place in the index: its parent (the root for top-level casts)
    // and its name.
    struct ChildKey {
        const Cast* parent;
        std::string name;
        bool operator==(const ChildKey& other) const { return parent == other.parent && name == other.name; }
    };
    struct ChildKeyHash {
        size_t operator()(const ChildKey& key) const;
    };

    void DestroySubtree(Cast* top);
    void Unindex(Cast* cast);
    Cast* ParentOf(const Cast* cast) const { return cast->GetParent() != nullptr ? cast->GetParent() : root; }

    ntree<Cast*> tree;
    // Each parent's children by name, in tree order (the first is the one a
    // lookup finds).
    std::unordered_map<ChildKey, std::vector<Cast*>, ChildKeyHash> children;
    Cast* root;
    ObserverList<CastObserver> observers;
    mutable CriticalSection lock;
};
