/*
 * Counts visible pixels for queued queries. Each draw-sync token is matched against the oldest
 * query only, which leaves the ring at its end token; other tokens change nothing.
 */
#include "engine/device/OcclusionQuery.h"

#include "platform/gx/GX.h"

namespace {

u32 PassedPixels() {
    u32 topIn = 0, topOut = 0, bottomIn = 0, bottomOut = 0, clearIn = 0, copyClocks = 0;
    GXReadPixMetric(&topIn, &topOut, &bottomIn, &bottomOut, &clearIn, &copyClocks);
    // Depth compares before and after texturing are counted apart, so the sum covers both.
    return topOut + bottomOut;
}

}  // namespace

void OcclusionQuery::OnDrawSync(u16 token) {
    if (count == 0) return;
    Query* query = queryFifo[readIndex];
    if (token == query->begin.token) {
        query->startCount = PassedPixels();
    } else if (token == query->end.token) {
        // A count of 500 at begin and 1,200 at end gives 700.
        query->result = PassedPixels() - query->startCount;
        query->ready = true;
        readIndex = (readIndex + 1) % kRingSize;
        --count;
    }
}

bool OcclusionQuery::Enqueue(Query* query) {
    if (query == nullptr || count >= kRingSize) return false;
    // The ring keeps the pointer, so the query must stay alive until its end token has been
    // handled.
    queryFifo[writeIndex] = query;
    writeIndex = (writeIndex + 1) % kRingSize;
    ++count;
    return true;
}
