#pragma once
// A named group of objects kept together (a scene's objects, a material
// library). Casts form one tree (CastTree); a cast may carry a file name from
// which CastTree::Load reads its members' settings.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/Object.h"
#include "base/serialization/CastMember.h"
#include "base/serialization/ntree.h"

class CastTree;

class Cast : public Object {
public:
    Cast(const String& name, CastTree* tree, CastType type);
    // Removes every member (owned ones are deleted).
    ~Cast() override;

    // Appends without a duplicate check and tells the observers. The entry
    // stays where it is until it is removed, whatever else observers add or
    // remove; null when an observer has already removed it.
    CastMember* AddMember(Object* object, CastType type);
    // Tells the observers, deletes an owned object, removes the entry; an
    // object that is not a member is ignored.
    void RemoveMember(Object* object);
    void DeleteAllMembers();
    void SetFilename(const String& fileName);
    const String& GetFilename() const { return fileName; }
    // Ancestors' names and "/" up to (not including) the root: "a/b/c".
    void GetFullName(String& out) const;
    // The first member whose object has this name (case-sensitive), or null.
    // While the cast reads its members, names are found through an index
    // built once (members keep the names they had when it first looked).
    CastMember* FindMember(const String& memberName);
    int FindMemberIndex(const String& memberName) const;
    int FindMemberIndex(Object* object) const;
    // Deletes the object of an owned entry and clears its pointer; an index
    // out of range is ignored.
    void DeleteMember(unsigned index);
    // Removes the entry (the object is left alone); out of range is ignored.
    void RemoveMemberAt(unsigned index);
    unsigned GetNumMembers() const { return unsigned(Count()); }
    // Null for an index out of range.
    CastMember* GetMember(unsigned index) { return index < Count() ? At(index) : nullptr; }

    tree_iterator<Cast*> GetIterator() const { return node; }
    void SetIterator(tree_iterator<Cast*> it) { node = it; }
    Cast* GetParent() const { return parent; }
    void SetParent(Cast* newParent) { parent = newParent; }
    CastTree* GetTree() const { return tree; }
    CastType GetCastType() const { return type; }

    // The members (the caller has opened the enclosing section).
    void Serialize(Serializer* serializer) override;

private:
    // Each entry on its own, so that a pointer to it outlives later changes
    // to the list (observers may add members while AddMember runs).
    // The list is members[head..]: removing the first entry (as emptying the
    // cast does, one entry after another) only moves `head`; the slots before
    // it are empty and go when they are half of the vector.
    std::vector<std::unique_ptr<CastMember>> members;
    size_t head = 0;
    size_t Count() const { return members.size() - head; }
    CastMember* At(size_t index) const { return members[head + index].get(); }
    // Takes the entry at this index out of the list.
    void Erase(size_t index);
    // Counts removals and cleared entries: an entry AddMember made is still
    // there when nothing was removed while the observers ran.
    unsigned changes = 0;
    // While reading: each name's first member among the first `named`
    // entries, valid while `changes` equals `namedChanges`.
    bool reading = false;
    mutable std::map<std::string, unsigned, std::less<>> firstByName;
    mutable size_t named = 0;
    mutable unsigned namedChanges = 0;
    CastTree* tree;
    tree_iterator<Cast*> node;
    Cast* parent;
    String fileName;
    CastType type;
};
