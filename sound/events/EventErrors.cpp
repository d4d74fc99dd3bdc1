/*
 * Maps an error kind to a fixed text and sets it as the last error; the table is indexed by the
 * ErrorType value, so both must keep the same order.
 */
#include "sound/events/EventErrors.h"

#include "platform/sonder/SonderText.h"

void ErrorHandler(ErrorType kind, const char*) {
    static const char* const texts[] = {
        "SonderEvent: Out Of Memory.",
        nullptr,
        "SonderEvent: Requested bank was not in memory.",
        "SonderEvent: Bank could not be loaded.",
        "SonderEvent: Sound could not be loaded.",
        "SonderEvent: Input to the function was malformed.",
        "SonderEvent: No remaining persist slots were available.",
        "SonderEvent: The command buffer was full.",
        "SonderEvent: No remaining sound limit slots were available.",
    };
    // Kinds outside 0 to 8, and the null entry, leave the last error untouched.
    if (kind < 0 || kind >= int(sizeof texts / sizeof texts[0]) || texts[kind] == nullptr) return;
    SDR_set_error(texts[kind]);
}
