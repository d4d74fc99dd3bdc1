/*
 * Frees the runtime record, if the file has one.
 */
#include "engine/animation/MarrowFileBase.h"

#include "animation_format/MarrowExports.h"

MarrowFileBase::~MarrowFileBase() {
    if (file) {
        MarrowFreeFile(file);
    }
}
