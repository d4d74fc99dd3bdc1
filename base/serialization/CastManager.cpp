/*
 * Keeps one cast tree between Init and Exit and sends CreateCastMember through a replaceable
 * delegate. The constructor installs DefaultCreateCastMember, which makes and adds a new object
 * for owned types and only looks up an existing member for the others. Init and Exit test the tree
 * pointer first, so repeating either does nothing.
 */
#include "base/serialization/CastManager.h"

#include "base/core/GenericFactory.h"
#include "base/core/Object.h"
#include "base/serialization/Cast.h"
#include "base/serialization/CastTree.h"

CastManager::CastManager() : tree(nullptr), createMember(&CastManager::DefaultCreateCastMember) {}

CastManager::~CastManager() { Exit(); }

void CastManager::Init() {
    if (tree == nullptr) tree = new CastTree();
}

void CastManager::Exit() {
    if (tree != nullptr) {
        // The pointer is cleared before the reference is given up, so code run by the tree's
        // destruction gets null from GetCastTree.
        CastTree* old = tree;
        tree = nullptr;
        old->RemoveReference();
    }
}

CastMember* CastManager::CreateCastMember(Cast* cast, const String& name, const String& className, CastType type) {
    return createMember.IsEmpty() ? nullptr : createMember(cast, name, className, type);
}

CastMember* CastManager::DefaultCreateCastMember(Cast* cast, const String& name, const String& className,
                                                 CastType type) {
    if (IsOwnedCastType(type)) {
        // Made by a nothrow new: an object the heaps cannot give is no member.
        bool noRoom = false;
        Object* object = GenericFactory<Object, String>::Instance()->TryCreate(className, true, noRoom);
        if (object == nullptr) return nullptr;  // no room, or the fatal handler returned
        object->SetName(name);
        return cast->AddMember(object, type);
    }
    return cast->FindMember(name);
}
