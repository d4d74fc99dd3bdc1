#pragma once
// The demo trainer's recorded lines: the voice file name each localisation
// line names (its "wav"), and what is spoken in each language the demo disc
// holds an archive for. The localisation files give each line a wavLen of
// VoiceSynth::LengthMs of its words.
#include <string>
#include <vector>

namespace voicegen {

class DemoVoiceLines {
public:
    struct Line {
        const char* name;     // voice file name, without extension
        const char* english;  // syllables, as VoiceSynth::Speak reads them
        const char* german;
        const char* french;
        const char* spanish;
        const char* italian;
    };

    static const std::vector<Line>& All();
    // The words of a line in "ENGLISH", "GERMAN", "FRENCH", "SPANISH" or
    // "ITALIAN" (the archive folders' names); null for another language.
    static const char* Words(const Line& line, const std::string& language);
};

}  // namespace voicegen
