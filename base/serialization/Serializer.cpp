#include "base/serialization/Serializer.h"

const Serializer::HintInfo Serializer::HintInfo::EMPTY{SerializerHint::TYPE_EMPTY, SerializerHint::SCOPE_EMPTY,
                                                        String()};

void Serializer::SendUpdateNotification(const char* name, void* data) {
    for (const UpdateListener& listener : updateListeners) listener(sectionPath.GetPath().c_str(), name, data);
}
