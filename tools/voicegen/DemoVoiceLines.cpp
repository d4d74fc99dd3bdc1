/*
 * Keeps the spoken lines as a fixed table and picks one language's text from a row, null when the
 * language is unknown. The spellings are phonetic, since VoiceSynth::Speak drops what follows a
 * syllable's first vowel.
 */
#include "tools/voicegen/DemoVoiceLines.h"

namespace voicegen {

const std::vector<DemoVoiceLines::Line>& DemoVoiceLines::All() {
    // The initialisers are positional: name, English, German, French, Spanish, Italian. Two
    // swapped strings still compile and are spoken in the wrong language.
    static const std::vector<Line> lines = {
        // The demo workout's intro ("TalkWorkoutdemo_workout").
        {"vo_intro", "lets get mo-ving", "los gehts", "ses par-ti", "va-mos a mo-ver-nos", "muo-via-mo-ci"},
        // The wave's announcement (the link file's announcing line).
        {"vo_wave", "wave your arms", "win-ke mit den ar-men", "a-gi-te le bra", "a-gi-ta los bra-zos",
         "a-gi-ta le brac-cia"},
        // The wave's comments.
        {"vo_good", "ve-ry good", "sehr gut", "tre bien", "muy bien", "mol-to be-ne"},
        {"vo_keep", "keep it go-ing", "wei-ter so", "con-ti-nue com-me sa", "si-gue a-si", "con-ti-nua co-si"},
    };
    return lines;
}

const char* DemoVoiceLines::Words(const Line& line, const std::string& language) {
    if (language == "ENGLISH") return line.english;
    if (language == "GERMAN") return line.german;
    if (language == "FRENCH") return line.french;
    if (language == "SPANISH") return line.spanish;
    if (language == "ITALIAN") return line.italian;
    return nullptr;
}

}  // namespace voicegen
