/*
 * Runs one menu movie from loading to deletion. Init builds the player and its helpers and loads
 * the movie; NotifyAsyncLoadComplete then sets the loaded flag and posts the event. Each Update
 * moves the background on, turns held keys and the pointer into movie input, ticks the movie and
 * last delivers the queued messages. The key maps share the input id as their key, and
 * registeredEvents decides which events reach the movie unless the sender forces them.
 */
#include "ui/IVeskPanel.h"

#include <algorithm>
#include <cstdlib>

#include "base/input/InputController.h"
#include "ui/CMain.h"
#include "ui/CVeskActionScriptBridge.h"
#include "ui/CVeskBackground.h"
#include "ui/CVeskLocalizer.h"
#include "ui/CVeskPanelStreamer.h"
#include "ui/CVeskPlayer.h"
#include "ui/CVeskRenderer.h"
#include "ui/CInputMapper.h"
#include "ui/Evt_Vesk_PanelLoadCompleted.h"
#include "ui/UiHooks.h"
#include "ui/Utils.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

namespace {
constexpr std::uint32_t kPanelPointerButton = 0x40604016;
constexpr std::uint32_t kPanelPointerPress = 0x40604015;
constexpr float kPanelRepeatSlack = 1e-5f;

// Half a second gives 500000. dt must not be negative: the cast to an unsigned type has no defined
// result for that.
std::uint64_t PanelMicroseconds(float dt) { return std::uint64_t(dt * 1000.0f * 1000.0f); }
}  // namespace

// Repeats per two-second interval, one entry for each half second of holding, the last for 2.5 s
// and more. 12 means a wait of 2/12 = 0.167 s, 120 one of 2/120 = 0.017 s.
const float IVeskPanel::s_inputRepeatRate[6] = {12.0f, 20.0f, 24.0f, 36.0f, 64.0f, 120.0f};
const float IVeskPanel::s_inputRepeatRateTimeInterval = 2.0f;

IVeskPanel::IVeskPanel(std::uint32_t id, const CData::LocaInfo* loca, CBackBufferDuplicator* duplicator)
    : id(id), background(new CVeskBackground(id, false)), loca(loca), duplicator(duplicator) {}

IVeskPanel::~IVeskPanel() {
    delete background;
    delete player;
    delete localizer;
    delete renderer;
    delete bridge;
}

int IVeskPanel::Init(const char* folderName, const char* movieName, Script* script) {
    folder = folderName != nullptr ? folderName : "";
    movie = movieName != nullptr ? movieName : "";
    // A load tried again after a failed one starts afresh.
    delete player;
    delete localizer;
    delete renderer;
    delete bridge;
    // The deleted pointers dangle until these four lines replace them, so nothing may return or
    // use them in between.
    player = new CVeskPlayer(id, folder, movie);
    localizer = new CVeskLocalizer(loca);
    renderer = new CVeskRenderer(duplicator);
    bridge = new CVeskActionScriptBridge(id, script);
    player->SetRenderer(renderer);
    player->SetActionScriptBridge(bridge);
    player->EnableBitmapListRendering(true);
    player->SetLocalizer(localizer);
    // The language in use, set before the movie loads (the player refuses it later).
    const String language = CMain::Instance()->GetLanguage();
    if (language.Length() > 0) player->SetLanguage(language.c_str());
    return player->LoadMovie(movie.c_str());
}

int IVeskPanel::InitSync(const char* folderName, const char* movieName, Script* script) {
    loadRequested = true;
    const int status = Init(folderName, movieName, script);
    NotifyAsyncLoadComplete(true);
    return status;
}

int IVeskPanel::InitAsync(const char* folderName, const char* movieName, Script* script) {
    // Set before queueing: a load that fails on the streamer's thread clears the flag, and setting
    // it afterwards could undo that.
    loadRequested = true;
    return CVeskPanelStreamer::Instance()->InitPanel(folderName, movieName, script, this);
}

void IVeskPanel::NotifyAsyncLoadComplete(bool ok) {
    loaded = ok;
    // A failed load may be asked for again (the panel created again under its key).
    if (!ok) loadRequested = false;
    if (UiHooks::IsTraceOpen()) {
        UiHooks::TraceLine("panel loaded " + std::to_string(id) + (ok ? " 1" : " 0"));
    }
    // Posted after a failed load too. The event carries only the id, so a listener needs IsLoaded
    // to learn the outcome.
    const IEvent* event = new Evt_Vesk_PanelLoadCompleted(int(id));
    // An event the queue refuses still belongs to this method and is deleted here.
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
}

// The zero timer makes the key fire on the first frame it is held. Registering an input again
// replaces its code and restarts its repeat.
void IVeskPanel::RegisterKeyEvent(std::uint32_t inputId, vesk::Player::KeyCode code) {
    keyEvents[inputId] = code;
    holdTimes[inputId] = 0.0f;
    repeatTimers[inputId] = 0.0f;
}

void IVeskPanel::RegisterEvent(const char* name) {
    if (name != nullptr) registeredEvents[String(name)] = true;
}

// Being in the map is what counts; the stored bool is not read.
bool IVeskPanel::IsEventRegistered(const char* name) const {
    return name != nullptr && registeredEvents.find(String(name)) != registeredEvents.end();
}

void IVeskPanel::SendKeyEvent(vesk::Player::KeyCode code, vesk::Player::KeyState state, bool force) {
    if (player == nullptr) return;
    // The map is keyed by input id, so the key code is translated back before the lookup.
    if (!force && keyEvents.find(CInputMapper::GetInputId(code)) == keyEvents.end()) return;
    const int result = player->SendKeyEvent(code, state, 0);
    if (UiHooks::IsTraceOpen()) {
        UiHooks::TraceLine("panel key " + std::to_string(id) + " " + std::to_string(code) + " " +
                           std::to_string(int(state)) + " -> " + std::to_string(result));
    }
}

void IVeskPanel::SendEvent(const char16_t* name, unsigned short count, const char16_t* const* args, bool force) {
    if (player == nullptr || name == nullptr) return;
    const String utf8 = Utils::ConvertWCharToUTF8(name);
    if (!force && !IsEventRegistered(utf8.c_str())) return;
    const int result = player->SendEvent(name, count, args);
    if (UiHooks::IsTraceOpen()) {
        std::string line = "panel send " + std::to_string(id) + " ";
        UiHooks::AppendQuoted(line, utf8.c_str());
        for (unsigned short i = 0; i < count; ++i) {
            line += ' ';
            UiHooks::AppendQuoted(line, Utils::ConvertWCharToUTF8(args[i]).c_str());
        }
        UiHooks::TraceLine(line + " -> " + std::to_string(result));
    }
}

bool IVeskPanel::SetLanguage(const char* code) {
    if (player == nullptr) return true;
    // The player takes a language only while no movie is loaded, so unloading has to come first.
    if (player->UnloadMovie().HasFailed()) return false;
    const vesk::Result set = player->SetLanguage(code);
    const vesk::Result load = player->LoadMovie(movie.c_str());
    if ((set.HasFailed() || load.HasFailed()) && UiHooks::IsTraceOpen()) {
        UiHooks::TraceLine("panel language " + std::to_string(id) + " " + std::string(code != nullptr ? code : "") +
                           " set " + std::to_string(int(set)) + " load " + std::to_string(int(load)));
    }
    // Also true when setting the language or loading failed: the caller does not try again, and
    // only the trace shows the two results.
    return true;
}

void IVeskPanel::Update(float dt) {
    background->Update(dt);
    // While input is off, hold times, repeat timers and the pointer's pressed state stand still;
    // they are not reset.
    if (listening && CMain::Instance()->inputEnabled) {
        UpdateKeys(dt);
        UpdatePointer();
    }
    // Ticked after the input, so the movie handles this frame's keys and pointer in the same
    // frame.
    if (player != nullptr) player->Tick(PanelMicroseconds(dt), vesk::Player::kTickCatchUp, 5);
    while (!messages.empty()) {
        // Copied and removed before it is sent. A message queued while the movie handles this one
        // joins the end and still goes out in this loop.
        const Types::Message message = messages.front();
        messages.pop_front();
        char16_t* name = Utils::ConvertUTF8ToWChar(message.name.c_str());
        std::vector<char16_t*> parameters;
        parameters.reserve(message.parameters.size());
        for (const String& parameter : message.parameters) {
            parameters.push_back(Utils::ConvertUTF8ToWChar(parameter.c_str()));
        }
        SendEvent(name, static_cast<unsigned short>(parameters.size()), parameters.data(), message.force);
        // The converted texts are arrays owned by this loop, so they are freed only once SendEvent
        // has returned.
        for (char16_t* parameter : parameters) delete[] parameter;
        delete[] name;
    }
}

bool IVeskPanel::StepKeyRepeat(float& hold, float& timer, float dt, bool held) {
    if (!held) {
        hold = 0.0f;
        timer = 0.0f;
        return false;
    }
    hold += dt;
    // Counting down before the test: testing first would spend a frame at
    // zero after each repeat, so the fastest stage would repeat every other frame.
    timer -= dt;
    // A rounding remainder is no wait: ten frames of 1/60 s must make 1/6 s.
    if (timer > kPanelRepeatSlack) return false;
    // Held for 1.3 s, int(2.6) is stage 2 and the wait 2/24 = 0.083 s. The timer is set afresh,
    // not added to, so a long frame sends the key once and leaves no backlog.
    const int stage = std::clamp(int(hold * 2.0f), 0, 5);
    timer = s_inputRepeatRateTimeInterval / s_inputRepeatRate[stage];
    return true;
}

// An aim of 0 is the viewport's middle. With viewport and movie both 1280, 0.5 gives 320 + 640 =
// 960, and 1 gives 1280, clamped to 1279. The inner max keeps the upper bound at 0 for a movie
// without a size, since clamp needs ordered bounds.
int IVeskPanel::PointerCoordinate(float aim, unsigned short viewport, unsigned short movie) {
    const int half = viewport / 2;
    const int position = int(aim * float(half)) + half;
    return std::clamp(position, 0, std::max(int(movie) - 1, 0));
}

int IVeskPanel::StepPointer(bool& pointerWasPressed, bool buttonDown, bool pressStarted, bool moved) {
    // A press begins only with pressStarted, so a button that was already down does not count;
    // after that, buttonDown alone keeps it going. The starting frame sends at most a move, and
    // kMouseDown follows on each later frame while the button is held.
    const bool pressed = pointerWasPressed ? buttonDown : buttonDown && pressStarted;
    const bool previous = pointerWasPressed;
    pointerWasPressed = pressed;
    if (pressed && previous) return vesk::Player::kMouseDown;
    if (!pressed && previous) return vesk::Player::kMouseUp;
    return moved ? vesk::Player::kMouseMove : -1;
}

void IVeskPanel::UpdateKeys(float dt) {
    InputController* input = InputController::Instance();
    for (const auto& [inputId, code] : keyEvents) {
        const bool held = input->ReadInput(inputId, -1, 0) != 0.0f;
        if (StepKeyRepeat(holdTimes[inputId], repeatTimers[inputId], dt, held)) {
            // Forced, because the code comes from keyEvents itself and needs no second lookup.
            SendKeyEvent(code, vesk::Player::kKeyDown, true);
        }
    }
}

void IVeskPanel::UpdatePointer() {
    if (player == nullptr) return;
    unsigned short w = 0, h = 0, mw = 0, mh = 0;
    player->GetViewportSize(w, h);
    player->GetDimensions(mw, mh);
    InputController* input = InputController::Instance();
    const bool buttonDown = input->ReadInput(kPanelPointerButton, -1, 0) != 0.0f;
    const bool pressStarted = !pointerPressed && input->ReadInput(kPanelPointerPress, -1, 0) != 0.0f;
    float ax = 0.0f, ay = 0.0f;
    UiHooks::GetPointerAim(0, ax, ay);
    const auto x = static_cast<unsigned short>(PointerCoordinate(ax, w, mw));
    const auto y = static_cast<unsigned short>(PointerCoordinate(ay, h, mh));
    const int state = StepPointer(pointerPressed, buttonDown, pressStarted, x != lastPointerX || y != lastPointerY);
    if (state >= 0) player->SendMouseEvent(x, y, vesk::Player::MouseState(state), 0, 0, 0);
    // Stored even when nothing was sent, so "moved" means a change since the previous frame.
    lastPointerX = x;
    lastPointerY = y;
}

}  // namespace CVesk
