/*
 * Turns the choices into one flat string and back: A=1 and B=2 become "A;1;B;2;".
 */
#include "base/serialization/SerializerHintCombobox.h"

#include "base/core/StringTokenizer.h"
#include "base/core/StringUtil.h"

String SerializerHintCombobox::ToString() const {
    String text("");
    for (const auto& [choice, value] : choices) {
        text.Append(choice.c_str());
        text.Append(";");
        text.Append(String(value).c_str());
        text.Append(";");
    }
    return text;
}

void SerializerHintCombobox::FromString(const String& text) {
    StringTokenizer tokens(text.c_str(), ";", false);
    // Two pieces are needed per choice, so a last piece without a value is ignored: "A;1;B" adds A
    // alone.
    while (tokens.GetNumTokensLeft() >= 2) {
        const String choice = tokens.GetToken();
        Add(choice, StringUtil::StrToInt(tokens.GetToken()));
    }
}
