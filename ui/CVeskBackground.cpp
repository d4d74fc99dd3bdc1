#include "ui/CVeskBackground.h"

#include "ui/Evt_Vesk_BackgroundFadeInCompleted.h"
#include "ui/Evt_Vesk_BackgroundFadeOutCompleted.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

namespace {

// An event the manager refuses stays ours.
void BackgroundQueue(const IEvent* event) {
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

}  // namespace

void CVeskBackground::SetTexture(const char* name) {
    if (name != nullptr) textureName = name;
}

void CVeskBackground::FadeIn() { BackgroundQueue(new Evt_Vesk_BackgroundFadeInCompleted(int(panelId))); }

void CVeskBackground::FadeOut() { BackgroundQueue(new Evt_Vesk_BackgroundFadeOutCompleted(int(panelId))); }

}  // namespace CVesk
