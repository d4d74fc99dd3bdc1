#include "profile/RelationshipList.h"

namespace EProfile {

int CRelationshipList::RelationOfKind(const String& kind) {
    if (kind.Compare("Friends") == 0) return SRelationshipData::RELATION_FRIEND;
    if (kind.Compare("InvitationReceived") == 0) return SRelationshipData::RELATION_INVITATION_RECEIVED;
    if (kind.Compare("InvitationSent") == 0) return SRelationshipData::RELATION_INVITATION_SENT;
    return SRelationshipData::RELATION_NONE;
}

void CRelationshipList::ToObject(std::vector<SRow>& rows, const String& kind) const {
    const int relation = RelationOfKind(kind);
    for (const SRelationshipData& entry : *this) {
        if (entry.relation == relation) rows.push_back(SRow{entry.name, entry.playerId, entry.online});
    }
}

}  // namespace EProfile
