/*
 * Forwards the script's UI requests to the CMain singleton and keeps no state of its own. Panels
 * are named by the int a Create call returns, or that GetPanelID finds by key; loading is a
 * separate step, done with one of the InitFlashPanel calls. Most functions cast the id and let
 * CMain look it up, while a few fetch the panel and call it directly. Commands are queued as
 * messages, and a closed modal dialog is reported through the event manager.
 */
#include "ui/ScriptInterface.h"

#include "ui/CInputMapper.h"
#include "ui/CMain.h"
#include "ui/Evt_Vesk_ModalDialogClosed.h"
#include "ui/IVeskPanel.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

namespace {

// May return null, so callers test the result. A script's -1 becomes 4294967295 in the cast.
IVeskPanel* NativePanel(int id) { return CMain::Instance()->GetPanelByID(std::uint32_t(id)); }

}  // namespace

int ScriptInterface::Create2DFlashPanel(const char* folder, const char* movie) {
    return CMain::Instance()->Create2DPanel(folder, movie);
}

int ScriptInterface::Create2DFlashPanelModal(const char* folder, const char* movie) {
    return CMain::Instance()->Create2DPanelModal(folder, movie);
}

int ScriptInterface::Create3DFlashPanel(const char* folder, const char* movie, const char* model,
                                        const char* animation) {
    return CMain::Instance()->Create3DPanel(folder, movie, model, animation);
}

void ScriptInterface::InitFlashPanelSync(int panel) { CMain::Instance()->InitPanelSync(std::uint32_t(panel)); }

void ScriptInterface::InitFlashPanelAsync(int panel) { CMain::Instance()->InitPanelAsync(std::uint32_t(panel)); }

void ScriptInterface::DeleteFlashPanel(int panel) { CMain::Instance()->DeletePanel(std::uint32_t(panel)); }

void ScriptInterface::SetFlashPanelOffset(int panel, float x, float y, float z) {
    CMain::Instance()->SetPanelOffset(std::uint32_t(panel), x, y, z);
}

void ScriptInterface::SetFlashPanelRotation(int panel, float angle) {
    CMain::Instance()->SetPanelRotation(std::uint32_t(panel), angle);
}

void ScriptInterface::StartFadeInEffect(int panel) { CMain::Instance()->StartFadeInEffect(std::uint32_t(panel)); }

void ScriptInterface::StartFadeOutEffect(int panel) { CMain::Instance()->StartFadeOutEffect(std::uint32_t(panel)); }

// The panel gets both forms of the key: the input id mapped by CInputMapper and the script's own
// number.
void ScriptInterface::RegisterKeyEvent(int panel, int key) {
    if (IVeskPanel* found = NativePanel(panel)) found->RegisterKeyEvent(CInputMapper::GetInputId(key), key);
}

// False covers an unknown id as well as a panel still loading, so a script waiting on it cannot
// tell the two apart.
bool ScriptInterface::PanelReady(int panel) {
    IVeskPanel* found = NativePanel(panel);
    return found != nullptr && found->IsLoaded();
}

// The -1 stays distinct from real ids only while those are below 2^31, as the id is narrowed to
// int.
int ScriptInterface::GetPanelID(const char* key) {
    CMain::PanelInfo* info = CMain::Instance()->GetPanelInfoByKey(key);
    return info != nullptr ? int(info->id) : -1;
}

void ScriptInterface::ListenToEvents(int panel, bool listen) {
    if (IVeskPanel* found = NativePanel(panel)) found->ListenToEvents(listen);
}

void ScriptInterface::ListenToEventsAllPanels(bool listen) { CMain::Instance()->ListenToEvents(listen); }

// The lock outlasts this call and no scope object frees it: the script must pair it with
// ReleaseLock.
void ScriptInterface::AcquireLock() { CMain::Instance()->AcquireLock(); }

void ScriptInterface::ReleaseLock() { CMain::Instance()->ReleaseLock(); }

void ScriptInterface::ClearPanelRenderQueue() { CMain::Instance()->ClearRenderQueue(); }

void ScriptInterface::AddPanelToRenderQueue(int panel) { CMain::Instance()->AddToRenderQueue(std::uint32_t(panel)); }

// WorkoutHooks::broadcastCommand points at this function, so its signature must keep matching that
// hook's type.
void ScriptInterface::BroadcastCommand(const char* command, const char* parameter) {
    CMain::Instance()->QueueMessage(command, parameter, false);
}

void ScriptInterface::BroadcastCommandMultiParams(const char* command, const std::vector<String>& parameters) {
    CMain::Instance()->QueueMessage(command, parameters, false);
}

// The leading id selects the QueueMessage overload for one panel; the broadcasts pass none.
void ScriptInterface::SendCommand(int panel, const char* command, const char* parameter) {
    CMain::Instance()->QueueMessage(std::uint32_t(panel), command, parameter, false);
}

// The id is not checked, so the event goes out even if no panel has it. Once QueueEvent returns
// true the event is no longer ours and must not be touched or deleted here.
void ScriptInterface::CloseModalDialog(int panel, const std::vector<String>& results) {
    // Nobody listening: the event stays ours.
    const IEvent* event = new Evt_Vesk_ModalDialogClosed(panel, results);
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

void ScriptInterface::SetBackground(int panel, const char* texture) {
    CMain::Instance()->SetBackground(std::uint32_t(panel), texture);
}

void ScriptInterface::EnableBackgroundAnimation(int panel, bool enable) {
    CMain::Instance()->EnableBackgroundAnimation(std::uint32_t(panel), enable);
}

void ScriptInterface::ResetBackgroundUVs(int panel) { CMain::Instance()->ResetBackgroundUVs(std::uint32_t(panel)); }

void ScriptInterface::FadeInBackground(int panel) { CMain::Instance()->FadeInBackground(std::uint32_t(panel)); }

void ScriptInterface::FadeOutBackground(int panel) { CMain::Instance()->FadeOutBackground(std::uint32_t(panel)); }

void ScriptInterface::SetLanguage(const char* language) { CMain::Instance()->SetLanguage(language); }

}  // namespace CVesk
