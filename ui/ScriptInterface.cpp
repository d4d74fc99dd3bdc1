#include "ui/ScriptInterface.h"

#include "ui/CMain.h"
#include "ui/Evt_Vesk_ModalDialogClosed.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

int ScriptInterface::Create2DFlashPanel(const char*, const char*) { return -1; }
int ScriptInterface::Create2DFlashPanelModal(const char*, const char*) { return -1; }
int ScriptInterface::Create3DFlashPanel(const char*, const char*, const char*, const char*) { return -1; }
void ScriptInterface::InitFlashPanelSync(int) {}
void ScriptInterface::InitFlashPanelAsync(int) {}
void ScriptInterface::DeleteFlashPanel(int) {}
void ScriptInterface::SetFlashPanelOffset(int, float, float, float) {}
void ScriptInterface::SetFlashPanelRotation(int, float) {}
void ScriptInterface::StartFadeInEffect(int) {}
void ScriptInterface::StartFadeOutEffect(int) {}
void ScriptInterface::RegisterKeyEvent(int, int) {}
bool ScriptInterface::PanelReady(int) { return false; }
int ScriptInterface::GetPanelID(const char*) { return -1; }
void ScriptInterface::ListenToEvents(int, bool) {}
void ScriptInterface::ListenToEventsAllPanels(bool) {}
void ScriptInterface::AcquireLock() {}
void ScriptInterface::ReleaseLock() {}
void ScriptInterface::ClearPanelRenderQueue() {}
void ScriptInterface::AddPanelToRenderQueue(int) {}

void ScriptInterface::BroadcastCommand(const char* command, const char* parameter) {
    CMain::Instance()->AddBroadcast(command, {String(parameter)});
}

void ScriptInterface::BroadcastCommandMultiParams(const char* command, const std::vector<String>& parameters) {
    CMain::Instance()->AddBroadcast(command, parameters);
}

void ScriptInterface::SendCommand(int, const char*, const char*) {}
void ScriptInterface::CloseModalDialog(int panel, const std::vector<String>& results) {
    // Nobody listening: the event stays ours.
    const IEvent* event = new Evt_Vesk_ModalDialogClosed(panel, results);
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}
void ScriptInterface::SetBackground(int, const char*) {}
void ScriptInterface::EnableBackgroundAnimation(int, bool) {}
void ScriptInterface::ResetBackgroundUVs(int) {}
void ScriptInterface::FadeInBackground(int) {}
void ScriptInterface::FadeOutBackground(int) {}
void ScriptInterface::SetLanguage(const char*) {}

}  // namespace CVesk
