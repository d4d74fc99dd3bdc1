// The core's URL-stream call-outs: each finds its movie through the core's
// host object and reaches that player's stream manager.
#include "platform/swf/FI.h"
#include "ui_middleware/Movie.h"
#include "ui_middleware/PlayerPrivate.h"
#include "ui_middleware/SIFunctions.h"

namespace vesk {

namespace {
// Follows host, movie, player and private state in turn and answers null at the first one missing.
// The host pointer is cast unchecked, so it must hold a Movie.
StreamManager* StreamsOf(PC_Object* object) {
    Movie* movie = object != nullptr ? static_cast<Movie*>(object->host) : nullptr;
    Player* player = movie != nullptr ? movie->GetPlayer() : nullptr;
    PlayerPrivate* state = player != nullptr ? player->GetPrivate() : nullptr;
    return state != nullptr ? &state->streamManager : nullptr;
}
}  // namespace

// Answers 0, the refusal OpenStream also uses, when no manager can be reached or the core passes
// no info.
int SIFunctions::SI_OpenURLStream(PC_Object* object, const FI_URLStreamInfo* info, unsigned short streamId) {
    StreamManager* streams = StreamsOf(object);
    return streams != nullptr && info != nullptr ? streams->OpenStream(streamId, info->url) : 0;
}

void SIFunctions::SI_CancelURLStream(PC_Object* object, unsigned short streamId) {
    if (StreamManager* streams = StreamsOf(object)) streams->CancelStream(streamId);
}

// Needs no movie: the address alone finds the owning resource in the engine-wide table.
void SIFunctions::SI_ReleaseURLStreamDataBuffer(PC_Object*, const unsigned char* data) {
    StreamManager::ReleaseStream(const_cast<unsigned char*>(data));
}

}  // namespace vesk
