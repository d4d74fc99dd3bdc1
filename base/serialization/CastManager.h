#pragma once
// Holds the program's cast tree (between Init and Exit) and the delegate that
// makes the members a cast file names.
#include "base/core/Delegate.h"
#include "base/core/Singleton.h"
#include "base/serialization/CastMember.h"

class Cast;
class CastTree;
class String;

class CastManager : public Singleton<CastManager, 4> {
public:
    using CreateMemberDelegate = Delegate<CastMember*, Cast*, const String&, const String&, CastType>;

    CastManager();
    ~CastManager() override;
    void Init();
    // Releases the manager's reference to the tree.
    void Exit();
    CastTree* GetCastTree() const { return tree; }

    void SetCreateCastMember(const CreateMemberDelegate& create) { createMember = create; }
    CastMember* CreateCastMember(Cast* cast, const String& name, const String& className, CastType type);
    // Owned types: a new object of className (the factory's fatal message
    // when unknown; null when the heaps cannot give it) named name and added;
    // type 0: the existing member name.
    static CastMember* DefaultCreateCastMember(Cast* cast, const String& name, const String& className,
                                               CastType type);

private:
    CastTree* tree;
    CreateMemberDelegate createMember;
};
