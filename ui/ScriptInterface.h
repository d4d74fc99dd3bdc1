#pragma once
// The UI's functions behind the script natives: thin wrappers over the UI
// host and its panels. Ids that name no panel do nothing (PanelReady false,
// GetPanelID -1).
#include <vector>

#include "base/core/String.h"

namespace CVesk {

class ScriptInterface {
public:
    static int Create2DFlashPanel(const char* folder, const char* movie);
    static int Create2DFlashPanelModal(const char* folder, const char* movie);
    static int Create3DFlashPanel(const char*, const char*, const char*, const char*);
    static void InitFlashPanelSync(int panel);
    static void InitFlashPanelAsync(int panel);
    static void DeleteFlashPanel(int panel);
    static void SetFlashPanelOffset(int panel, float x, float y, float z);
    static void SetFlashPanelRotation(int panel, float angle);
    static void StartFadeInEffect(int panel);
    static void StartFadeOutEffect(int panel);
    static void RegisterKeyEvent(int panel, int key);
    static bool PanelReady(int panel);
    static int GetPanelID(const char* key);
    static void ListenToEvents(int panel, bool listen);
    static void ListenToEventsAllPanels(bool listen);
    static void AcquireLock();
    static void ReleaseLock();
    static void ClearPanelRenderQueue();
    static void AddPanelToRenderQueue(int panel);
    static void BroadcastCommand(const char* command, const char* parameter);
    static void BroadcastCommandMultiParams(const char* command, const std::vector<String>& parameters);
    static void SendCommand(int panel, const char* command, const char* parameter);
    // Posts "ModalDialogClosed" with the panel id and the results.
    static void CloseModalDialog(int panel, const std::vector<String>& results);
    static void SetBackground(int panel, const char* texture);
    static void EnableBackgroundAnimation(int panel, bool enable);
    static void ResetBackgroundUVs(int panel);
    static void FadeInBackground(int panel);
    static void FadeOutBackground(int panel);
    static void SetLanguage(const char* language);
};

}  // namespace CVesk
