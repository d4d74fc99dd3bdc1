#pragma once
// The friends list as the screens see it. Nothing fills it: there is no
// online service.
#include <vector>

#include "base/core/String.h"

namespace vesk {
class ASArray;
}

namespace EProfile {

struct SRelationshipData {
    enum ERelation { RELATION_NONE = 0, RELATION_FRIEND = 1, RELATION_INVITATION_SENT = 2, RELATION_INVITATION_RECEIVED = 3 };

    unsigned playerId = 0;
    String name;
    int relation = RELATION_NONE;
    bool online = false;
};

class CRelationshipList : public std::vector<SRelationshipData> {
public:
    // One friends-screen row.
    struct SRow {
        String name;
        unsigned playerId = 0;
        bool online = false;
    };

    // The entries of one relation kind, in list order: "Friends",
    // "InvitationReceived", "InvitationSent"; any other text selects kind 0.
    void ToObject(std::vector<SRow>& rows, const String& kind) const;
    // The same rows for a movie: {"Name", "PID", "IsOnline"}.
    void ToObject(vesk::ASArray& array, const String& kind) const;
    static int RelationOfKind(const String& kind);
};

}  // namespace EProfile
