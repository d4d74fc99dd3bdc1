#include "tools/voicegen/DemoVoiceLines.h"

namespace voicegen {

const std::vector<DemoVoiceLines::Line>& DemoVoiceLines::All() {
    static const std::vector<Line> lines = {
        // The demo workout's intro ("TalkWorkoutdemo_workout").
        {"vo_intro", "lets get mo-ving", "los gehts"},
        // The wave's announcement (the link file's announcing line).
        {"vo_wave", "wave your arms", "win-ke mit den ar-men"},
        // The wave's comments.
        {"vo_good", "ve-ry good", "sehr gut"},
        {"vo_keep", "keep it go-ing", "wei-ter so"},
    };
    return lines;
}

const char* DemoVoiceLines::Words(const Line& line, const std::string& language) {
    if (language == "ENGLISH") return line.english;
    if (language == "GERMAN") return line.german;
    return nullptr;
}

}  // namespace voicegen
