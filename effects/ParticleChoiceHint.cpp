/*
 * Cuts a comma-separated list into numbered combobox entries and leaves them with the serializer
 * as its hint.
 */
#include "effects/ParticleChoiceHint.h"

#include <cstring>
#include <string>

#include "base/core/String.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCombobox.h"

void HintParticleChoices(Serializer* serializer, const char* commaList) {
    SerializerHintCombobox choices(SerializerHint::SCOPE_DEFAULT);
    int value = 0;
    const char* start = commaList;
    for (;;) {
        const char* comma = std::strchr(start, ',');
        const size_t length = comma != nullptr ? size_t(comma - start) : std::strlen(start);
        // Empty names still take a number: "A,,B" gives A 0, an empty name 1 and B 2.
        choices.Add(String(std::string(start, length).c_str()), value++);
        if (comma == nullptr) break;
        start = comma + 1;
    }
    serializer->SetHint(choices);
}
