#pragma once
// The program's tree of casts under a root "__root__" (never part of a path),
// addressed by '/'-separated paths such as "a/b".
//
// The tree and the observer list are guarded by one re-entrant lock: a cast
// may be created or loaded on the "Loader" thread while the main thread looks
// up others. Observers are called with the lock held, on the thread that
// changed the tree.
#include <utility>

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
    // when a file was read.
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
    void DestroyCastRecursive(tree_iterator<Cast*> it, bool erase);

    ntree<Cast*> tree;
    Cast* root;
    ObserverList<CastObserver> observers;
    mutable CriticalSection lock;
};
