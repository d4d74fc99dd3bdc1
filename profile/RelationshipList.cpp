/*
 * Picks the entries of one relation kind out of the list and hands them to a screen. The movie
 * version of ToObject first gathers plain rows through the other version, then turns each row into
 * a script object, so both give the same rows in the same order.
 */
#include "profile/RelationshipList.h"

#include "profile/ASWriter.h"
#include "ui_middleware/ASArray.h"

namespace EProfile {

int CRelationshipList::RelationOfKind(const String& kind) {
    if (kind.Compare("Friends") == 0) return SRelationshipData::RELATION_FRIEND;
    if (kind.Compare("InvitationReceived") == 0) return SRelationshipData::RELATION_INVITATION_RECEIVED;
    if (kind.Compare("InvitationSent") == 0) return SRelationshipData::RELATION_INVITATION_SENT;
    // Text that matches no kind still selects rows: entries left at the default relation compare
    // equal to this value.
    return SRelationshipData::RELATION_NONE;
}

void CRelationshipList::ToObject(std::vector<SRow>& rows, const String& kind) const {
    const int relation = RelationOfKind(kind);
    for (const SRelationshipData& entry : *this) {
        if (entry.relation == relation) rows.push_back(SRow{entry.name, entry.playerId, entry.online});
    }
}

}  // namespace EProfile

namespace EProfile {

void CRelationshipList::ToObject(vesk::ASArray& array, const String& kind) const {
    vesk::Player* player = array.GetPlayer();
    if (player == nullptr) return;
    std::vector<SRow> rows;
    ToObject(rows, kind);
    for (const SRow& row : rows) {
        vesk::ASObject item(player);
        ASWriter::SetString(item, "Name", row.name);
        ASWriter::SetNumber(item, "PID", row.playerId);
        ASWriter::SetBool(item, "IsOnline", row.online);
        array.Push(item);
    }
}

}  // namespace EProfile
