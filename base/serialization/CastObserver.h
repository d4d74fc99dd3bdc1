/*
 * The callbacks CastTree::Notify takes as method pointers and ObserverList calls on each
 * registered observer in turn.
 */
#pragma once
// Told about every change of the cast tree (game states implement it).
#include "base/core/String.h"
#include "base/serialization/CastType.h"

class Cast;
class CastTree;
class Object;
class Serializer;

class CastObserver {
public:
    virtual ~CastObserver() = default;
    // Sent once the cast is in the tree, parents first: creating "a/b" in an empty tree reports
    // "a", then "a/b".
    virtual void OnCreateCast(CastTree* tree, const String& fullName) = 0;
    virtual void OnRenameCast(CastTree* tree, const String& oldName, const String& newName) = 0;  // never sent
    // Sent after the cast's members are deleted, while the cast itself is still in the tree.
    virtual void OnDestroyCast(CastTree* tree, const String& fullName) = 0;
    virtual void OnAddMember(Cast* cast, Object* object, CastType type) = 0;
    virtual void OnRemoveMember(Cast* cast, Object* object) = 0;
    virtual void OnMoveMemberTo(Cast* cast, const String& name, Cast* target) = 0;  // never sent
    virtual void OnSetFilename(Cast* cast, const String& fileName) = 0;
    virtual void OnSerialize(Cast* cast, Serializer* serializer) = 0;
};
