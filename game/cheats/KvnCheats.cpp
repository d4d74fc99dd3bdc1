/*
 * Reads cheat switches from the settings, creates the debug log once and tests a two-button chord.
 * Init collects the switches into a local list that ends with the call, so no later method sees
 * them. The one state kept between calls is the flag that Update sets.
 */
#include "game/cheats/KvnCheats.h"

#include "base/core/Cheats.h"
#include "base/core/DebugLog.h"
#include "base/input/InputController.h"
#include "base/xml/Settings.h"
#include "base/xml/XmlElement.h"

bool KvnCheats::hasOnScreenLog = false;

void KvnCheats::ReadSettings(std::vector<Entry>& out) {
    Settings* settings = Settings::Instance();
    if (!settings->HasSection("Cheats")) return;
    std::vector<const XmlElement*> elements;
    settings->GetElements("Cheats", "*", elements, true);
    const String cheat("Cheat");
    const String yes("true");
    for (const XmlElement* element : elements) {
        if (element == nullptr) continue;
        for (u32 i = 0; i < element->GetNumChildren(); ++i) {
            const XmlElement* child = element->GetChild(i);
            if (child == nullptr || String(child->GetName()) != cheat) continue;
            if (!child->HasAttribute("name") || !child->HasAttribute("enabled")) continue;
            Entry entry;
            entry.name = String(child->GetAttributeValue("name"));
            // "TRUE" or "True" enables the entry, while "1" or "yes" leaves it listed but
            // disabled.
            entry.enabled = String(child->GetAttributeValue("enabled")).CompareNoCase(yes) == 0;
            out.push_back(entry);
        }
    }
}

void KvnCheats::Init() {
    Cheats::Instance();
    // Read and dropped: the registry holds no switches in this game.
    std::vector<Entry> entries;
    ReadSettings(entries);
}

void KvnCheats::Update(float) {
    if (hasOnScreenLog) return;
    DebugLog::Instance();
    // The flag is set after the first call, so later frames return before touching DebugLog.
    hasOnScreenLog = true;
}

void KvnCheats::Render() { Cheats::Instance(); }

void KvnCheats::Exit() { Cheats::Instance(); }

bool KvnCheats::CheatToggleCallback(bool) {
    InputController* input = InputController::Instance();
    unsigned pressed = 0;
    unsigned held = 0;
    // Both names must resolve to ids before input is read; if either is unknown, the chord counts
    // as not pressed.
    if (!input->FindInputId("gamepad/event down minus", pressed) || !input->FindInputId("gamepad/button 2", held)) {
        return false;
    }
    // Player -1: any controller.
    return input->ReadInput(pressed, -1, 0) != 0.0f && input->ReadInput(held, -1, 0) != 0.0f;
}
