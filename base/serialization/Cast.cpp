#include "base/serialization/Cast.h"

#include <string>

#include "base/serialization/CastManager.h"
#include "base/serialization/CastTree.h"
#include "base/serialization/Serializer.h"

namespace {

// What an owned member made from a file takes beside its object's own
// blocks: the object (most are a few hundred bytes), its entry and its
// slot in the list.
constexpr u64 kBytesPerMember = 512 + sizeof(CastMember) + 2 * sizeof(void*);

}  // namespace

Cast::Cast(const String& castName, CastTree* owner, CastType castType)
    : tree(owner), node(nullptr), parent(nullptr), type(castType) {
    name = castName;
}

Cast::~Cast() { DeleteAllMembers(); }

CastMember* Cast::AddMember(Object* object, CastType memberType) {
    members.push_back(std::make_unique<CastMember>(CastMember{object, memberType}));
    CastMember* added = members.back().get();
    const unsigned before = changes;
    if (tree != nullptr) tree->Notify(&CastObserver::OnAddMember, this, object, memberType);
    if (changes == before) return added;
    // An observer removed entries: perhaps this one.
    for (size_t i = 0; i < Count(); ++i) {
        if (At(i) == added) return added;
    }
    return nullptr;
}

void Cast::RemoveMember(Object* object) {
    const int index = FindMemberIndex(object);
    if (index < 0) return;
    if (tree != nullptr) tree->Notify(&CastObserver::OnRemoveMember, this, object);
    // Observers may have changed the list: find the entry again.
    const int current = FindMemberIndex(object);
    if (current < 0) return;
    const CastMember member = *At(size_t(current));
    Erase(size_t(current));
    if (IsOwnedCastType(member.type)) delete member.object;
}

void Cast::DeleteAllMembers() {
    // From the front, one entry at a time, as RemoveMember does it: the
    // observers see the members go in the order they were added.
    while (Count() > 0) {
        const CastMember* first = At(0);
        RemoveMember(first->object);
        // Still in front when RemoveMember left it (observers changed the
        // list under its search): drop it so the loop always ends. Compared
        // by entry, not by count: an observer that adds a member while one
        // goes leaves the count as it was. An entry that went cannot come
        // back at its address: every entry made since was made while it was
        // still there.
        if (Count() > 0 && At(0) == first) Erase(0);
    }
}

void Cast::Erase(size_t index) {
    if (index == 0) {
        members[head].reset();
        ++head;
        if (head == members.size()) {
            members.clear();
            head = 0;
        } else if (head > members.size() / 2) {
            members.erase(members.begin(), members.begin() + ptrdiff_t(head));
            head = 0;
        }
    } else {
        members.erase(members.begin() + ptrdiff_t(head + index));
    }
    ++changes;
}

void Cast::SetFilename(const String& newFileName) {
    fileName = newFileName;
    if (tree != nullptr) tree->Notify(&CastObserver::OnSetFilename, this, fileName);
}

void Cast::GetFullName(String& out) const {
    // Built once from the top down: prepending level by level would copy the
    // name again at every ancestor.
    std::vector<const Cast*> chain;
    size_t length = 0;
    for (const Cast* c = this; c != nullptr; c = c->parent) {
        chain.push_back(c);
        length += size_t(c->GetName().Length()) + 1;
    }
    std::string text;
    text.reserve(length);
    for (size_t i = chain.size(); i-- > 0;) {
        if (i + 1 != chain.size()) text += '/';
        text += chain[i]->GetName().c_str();
    }
    out.Assign(text.data(), text.data() + text.size());
}

CastMember* Cast::FindMember(const String& memberName) {
    const int index = FindMemberIndex(memberName);
    return index >= 0 ? At(size_t(index)) : nullptr;
}

int Cast::FindMemberIndex(const String& memberName) const {
    if (reading) {
        if (namedChanges != changes) {
            // Entries moved: index them again from the start.
            firstByName.clear();
            named = 0;
            namedChanges = changes;
        }
        for (; named < Count(); ++named) {
            const Object* object = At(named)->object;
            if (object != nullptr) firstByName.emplace(object->GetName().c_str(), unsigned(named));
        }
        const auto found = firstByName.find(std::string_view(memberName.c_str()));
        if (found == firstByName.end()) return -1;
        const Object* object = At(found->second)->object;
        if (object != nullptr && object->GetName().Compare(memberName) == 0) return int(found->second);
        // Renamed since it was indexed: look the slow way.
    }
    for (size_t i = 0; i < Count(); ++i) {
        if (At(i)->object != nullptr && At(i)->object->GetName().Compare(memberName) == 0) return int(i);
    }
    return -1;
}

int Cast::FindMemberIndex(Object* object) const {
    for (size_t i = 0; i < Count(); ++i) {
        if (At(i)->object == object) return int(i);
    }
    return -1;
}

void Cast::DeleteMember(unsigned index) {
    if (index >= Count()) return;
    if (IsOwnedCastType(At(index)->type)) {
        delete At(index)->object;
        At(index)->object = nullptr;
        ++changes;
    }
}

void Cast::RemoveMemberAt(unsigned index) {
    if (index >= Count()) return;
    Erase(index);
}

void Cast::Serialize(Serializer* s) {
    const unsigned count = s->ContainerBegin(unsigned(Count()));
    if (s->IsReading()) {
        // Each entry of type 0 looks its member up by name: through the
        // index, which goes when the members are read.
        reading = true;
        namedChanges = changes + 1;
        for (unsigned i = 0; i < count; ++i) {
            s->SectionBegin(String::Create("Member_%d", int(i)).c_str());
            String memberName;
            String className;
            int memberType = 0;
            s->Update("Name", &memberName);
            s->Update("Type", &className);
            s->Update("MemberType", &memberType);
            // An owned member is made only where the default heap keeps its
            // reserve after it; one that cannot be had is skipped as a bad
            // member is, and the read is refused for room.
            CastMember* member = nullptr;
            if (IsOwnedCastType(CastType(memberType)) && !Serializer::CanHold(kBytesPerMember)) {
                s->NoteLeftUnreadForRoom();
            } else {
                member = CastManager::Instance()->CreateCastMember(this, memberName, className, CastType(memberType));
                if (member == nullptr && IsOwnedCastType(CastType(memberType)) &&
                    !Serializer::CanHold(kBytesPerMember)) {
                    s->NoteLeftUnreadForRoom();  // its object could not be had
                }
            }
            s->SectionBegin("Object");
            if (member != nullptr && member->object != nullptr) member->object->Serialize(s);
            s->SectionEnd();
            s->SectionEnd();
        }
        reading = false;
        std::map<std::string, unsigned, std::less<>>().swap(firstByName);
        named = 0;
    } else {
        for (unsigned i = 0; i < count && i < Count(); ++i) {
            Object* object = At(i)->object;
            s->SectionBegin(String::Create("Member_%d", int(i)).c_str());
            String memberName = object != nullptr ? object->GetName() : String("");
            String className = object != nullptr ? object->GetType() : String("");
            int memberType = int(At(i)->type);
            s->Update("Name", &memberName);
            s->Update("Type", &className);
            s->Update("MemberType", &memberType);
            s->SectionBegin("Object");
            if (object != nullptr) object->Serialize(s);
            s->SectionEnd();
            s->SectionEnd();
        }
    }
    s->ContainerEnd();
    if (tree != nullptr) tree->Notify(&CastObserver::OnSerialize, this, s);
}
