/*
 * Creates, loads, updates, draws and removes the UI's panels, and passes messages and language
 * changes to them. A panel is recorded under a number and under a key made of folder and movie; it
 * is loaded in a separate step, and drawn when its record is in the render queue. DeletePanel only
 * marks a panel, and Update removes it later. Init must run first and Exit takes everything down.
 * The script call lock guards the two panel maps, queueLock the render queue and broadcasts,
 * drawLock the drawing, textureLock the textures awaiting deletion, and languageLock the language
 * code.
 */
#include "ui/CMain.h"

#include <chrono>
#include <thread>

#include "base/scripting/LuaScript.h"
#include "base/scripting/ScriptManager.h"
#include "base/scripting/ScriptParameter.h"
#include "platform/os/OSFont.h"
#include "platform/os/OSTime.h"
#include "ui/CBackBufferBlur.h"
#include "ui/CBackBufferDuplicator.h"
#include "ui/CVeskBackground.h"
#include "ui/CVeskEventListener.h"
#include "ui/CVeskFactory.h"
#include "ui/CVeskPanel2D.h"
#include "ui/CVeskPanel2DModal.h"
#include "ui/CVeskPanel3D.h"
#include "ui/CVeskPanelStreamer.h"
#include "ui/CVeskTexture.h"
#include "ui/CVeskTextureStreamer.h"
#include "ui/Evt_Register_Event.h"
#include "base/memory/Heap.h"
#include "ui/ExtFunc.h"
#include "ui/PageHeap.h"
#include "ui/VeskHeap.h"
#include "ui/IDataProviderMgr.h"
#include "ui/ScriptCall.h"
#include "ui/UiHooks.h"
#include "ui/Utils.h"
#include "engine/device/RenderStatesBuffer.h"
#include "ui_middleware/Engine.h"
#include "workout/events/EventMgr.h"

namespace CVesk {

namespace {

// Half a second gives 500000. The fraction is cut off, and dt must not be negative, since the
// result is unsigned.
std::uint64_t HostMicroseconds(float dt) { return std::uint64_t(dt * 1000.0f * 1000.0f); }

void HostTrace(const std::string& line) {
    if (UiHooks::IsTraceOpen()) UiHooks::TraceLine(line);
}

}  // namespace

CMain::~CMain() = default;

// The panel maps share the script manager's own lock, so script calls and map changes exclude each
// other across threads. It has to be re-entrant: Update holds it during a script callback that may
// call CreatePanel, which takes it again.
CriticalSection& CMain::HostLock() const { return ScriptManager::Instance()->GetScriptCallLock(); }

// Folder "ui" and "ui/" with movie "menu" both give "ui/menu". A backslash at the end is kept as
// it is, so "ui\" makes a different key, and an empty folder gives "/menu".
String CMain::MakeKey(const char* folder, const char* movie) {
    String key(folder != nullptr ? folder : "");
    const int length = key.Length();
    const char last = length > 0 ? key.c_str()[length - 1] : '\0';
    if (last != '/' && last != '\\') key.Append("/");
    key.Append(movie != nullptr ? movie : "");
    return key;
}

void CMain::Init(const CData::LocaInfo& locaInfo) {
    if (initialized) return;
    CBackBufferBlur::InitRenderTargets();
    CVeskPanelStreamer::Instance()->Init();
    CVeskTextureStreamer::Instance()->Init();
    idMap = new std::map<std::uint32_t, PanelInfo*>();
    keyMap = new std::map<String, PanelInfo*>();
    renderQueue = new std::list<PanelInfo*>();
    eventListener = new CVeskEventListener();
    EventMgr::Instance()->RegisterListener(eventListener, Evt_Register_Event::ms_Type);
    // The hooks and the factory are all in place before Engine::Start, so the middleware has them
    // from its first moment.
    vesk::Engine::SetMemAllocHook(&ExtFunc::VeskExternMemAlloc, &ExtFunc::VeskExternMemFree);
    vesk::Engine::SetAssertHook(&ExtFunc::VeskExternAssert);
    vesk::Engine::SetLogHook(&ExtFunc::VeskExternLog);
    vesk::Engine::SetLogFilter(92);
    factory = new CVeskFactory();
    vesk::Engine::SetFactory(factory);
    duplicator = new CBackBufferDuplicator();
    blur = new CBackBufferBlur();
    vesk::Engine::SetPageAllocHook(ExtFunc::AllocPageSize, &ExtFunc::VeskExternPageAlloc,
                                   &ExtFunc::VeskExternPageFree);
    vesk::Engine::Start();
    // Only the address is kept, so the caller's object must stay alive while panels and data
    // providers are made from it.
    loca = &locaInfo;
    // Set last, because the other methods take this flag as proof that the maps exist.
    initialized = true;
}

void CMain::SetScript(Script* newScript) {
    script = newScript;
    if (script == nullptr) return;
    if (auto* lua = dynamic_cast<LuaScript*>(script)) {
        // The position in this list is the value the script sees: 0, 1 and 2. The constants are
        // exported before "init" is called, so the script can use them there. Other kinds of
        // script get no table, only the call.
        static const char* const kKeys[3] = {"PANEL_TYPE_2D", "PANEL_TYPE_2D_MODAL", "PANEL_TYPE_3D"};
        ScriptCallLock lock;
        for (int i = 0; i < 3; ++i) {
            ScriptParameter value;
            value.Set(i);
            lua->ExportTable("PanelType", kKeys[i], &value, true);
        }
    }
    ScriptCall::CallNoArguments(script, "init");
}

void CMain::Exit() {
    ScriptCall::CallNoArguments(script, "exit");
    if (initialized) {
        // A load running on the streamer finishes before its panel goes; the
        // wait holds no lock, since the load may call the script.
        CVeskPanelStreamer::Instance()->Exit();
        // Panels go while the middleware, blur, duplicator and factory still exist, because they
        // were made with pointers to the shared helpers.
        DeleteAllVeskPanels();
        delete renderQueue;
        renderQueue = nullptr;
        delete keyMap;
        keyMap = nullptr;
        delete idMap;
        idMap = nullptr;
        EventMgr::Instance()->UnRegisterListener(eventListener, Evt_Register_Event::ms_Type);
        delete eventListener;
        eventListener = nullptr;
        vesk::Engine::Shutdown();
        // The factory is detached here so that the middleware holds no pointer to it when it is
        // deleted below.
        vesk::Engine::SetFactory(nullptr);
        delete blur;
        blur = nullptr;
        delete duplicator;
        duplicator = nullptr;
        delete factory;
        factory = nullptr;
        // This waits for textures still streaming, so the texture streamer must be running and is
        // stopped only afterwards.
        DeleteQueuedTextures(true);
        CVeskTextureStreamer::Instance()->Exit();
        CBackBufferBlur::ExitRenderTargets();
        if (UiHooks::IsTraceOpen()) {
            ExtFunc::VeskHeap& heaps = ExtFunc::veskHeap();
            UiHooks::TraceLine("ui memory " + std::to_string(heaps.GetHeap()->GetPeakUsedBytes()) + " " +
                               std::to_string(heaps.GetPageHeap()->GetPeakPagesInUse()));
        }
        initialized = false;
    }
    {
        // Outside the block above because messages can be queued without Init having run.
        std::lock_guard<std::mutex> lock(queueLock);
        broadcastQueue.clear();
    }
    script = nullptr;
}

// One key has one panel. Asking again returns the existing panel, whatever type is asked for, and
// takes back a deletion mark that Update has not yet acted on. The id is written only when a panel
// is returned; before Init it stays untouched.
IVeskPanel* CMain::CreatePanel(Types::EPanelType type, const char* folder, const char* movie, std::uint32_t& id) {
    if (!initialized) return nullptr;
    CriticalSection& lock = HostLock();
    lock.Lock();
    const String key = MakeKey(folder, movie);
    auto found = keyMap->find(key);
    if (found != keyMap->end()) {
        found->second->panel->MarkForDeletion(false);
        id = found->second->id;
        IVeskPanel* panel = found->second->panel;
        lock.Unlock();
        return panel;
    }
    const std::uint32_t newId = nextPanelId;
    IVeskPanel* panel = nullptr;
    // A maker set from outside replaces the whole choice, so it gets the type and the blur for
    // every kind of panel.
    if (panelMaker != nullptr) {
        panel = panelMaker(type, newId, loca, duplicator, blur);
    } else if (type == Types::PANEL_TYPE_2D_MODAL) {
        panel = new CVeskPanel2DModal(newId, loca, duplicator, blur);
    } else if (type == Types::PANEL_TYPE_3D) {
        panel = new CVeskPanel3D(newId, loca, duplicator);
    } else {
        // Any type that is neither modal nor 3D ends up here.
        panel = new CVeskPanel2D(newId, loca, duplicator);
    }
    // Folder and movie are copied because loading happens in a later call, when the caller's
    // strings may be gone.
    auto* info = new PanelInfo{newId, key, String(folder != nullptr ? folder : ""),
                               String(movie != nullptr ? movie : ""), panel};
    (*idMap)[newId] = info;
    (*keyMap)[key] = info;
    id = newId;
    // Numbers only rise, so a panel made while a loop walks the id map lies ahead of that loop and
    // is reached in the same pass.
    ++nextPanelId;
    lock.Unlock();
    if (UiHooks::IsTraceOpen()) {
        std::string line = "panel create " + std::to_string(newId) + " " + std::to_string(int(type)) + " ";
        UiHooks::AppendQuoted(line, key.c_str());
        UiHooks::TraceLine(line);
    }
    return panel;
}

// Gives -1 before Init. For a movie that already has a panel, the id of that panel comes back.
int CMain::Create2DPanel(const char* folder, const char* movie) {
    std::uint32_t id = 0;
    return CreatePanel(Types::PANEL_TYPE_2D, folder, movie, id) != nullptr ? int(id) : -1;
}

// If the key already names a plain 2D panel, its id is returned and the panel does not become
// modal.
int CMain::Create2DPanelModal(const char* folder, const char* movie) {
    std::uint32_t id = 0;
    return CreatePanel(Types::PANEL_TYPE_2D_MODAL, folder, movie, id) != nullptr ? int(id) : -1;
}

int CMain::Create3DPanel(const char* folder, const char* movie, const char* model, const char* animation) {
    std::uint32_t id = 0;
    IVeskPanel* panel = CreatePanel(Types::PANEL_TYPE_3D, folder, movie, id);
    if (panel == nullptr) return -1;
    // A key that already names a 2D panel keeps it as it is.
    if (model != nullptr && animation != nullptr && panel->GetType() == Types::PANEL_TYPE_3D) {
        // The type test above makes this cast valid. For an existing 3D panel the new model and
        // animation are handed over again.
        static_cast<CVeskPanel3D*>(panel)->SetAnimation(String(model), String(animation));
    }
    return int(id);
}

// The panel must have been created before. A load is asked for only once: after either kind of
// request, further calls return without doing anything.
void CMain::InitPanelSync(std::uint32_t id) {
    PanelInfo* info = GetPanelInfoByID(id);
    if (info == nullptr || info->panel->IsLoadRequested()) return;
    HostTrace("panel load " + std::to_string(id) + " sync");
    info->panel->InitSync(info->folder.c_str(), info->movie.c_str(), script);
}

void CMain::InitPanelAsync(std::uint32_t id) {
    PanelInfo* info = GetPanelInfoByID(id);
    if (info == nullptr || info->panel->IsLoadRequested()) return;
    HostTrace("panel load " + std::to_string(id) + " async");
    // The call may return before the movie is ready; Update, SendEvent and the two render methods
    // pass over the panel until IsLoaded is true.
    info->panel->InitAsync(info->folder.c_str(), info->movie.c_str(), script);
}

// Update removes marked panels only once they are loaded, so a load in progress is not cut off.
// Until then CreatePanel with the same key can revive the panel.
void CMain::DeletePanel(std::uint32_t id) {
    if (!initialized) return;
    CriticalSection& lock = HostLock();
    lock.Lock();
    auto found = idMap->find(id);
    if (found != idMap->end()) found->second->panel->MarkForDeletion(true);
    lock.Unlock();
}

IVeskPanel* CMain::GetPanelByID(std::uint32_t id) {
    PanelInfo* info = GetPanelInfoByID(id);
    return info != nullptr ? info->panel : nullptr;
}

// The lock is released before the record is used, so the pointer is good only until Update or Exit
// removes that panel. Do not keep it across updates.
CMain::PanelInfo* CMain::GetPanelInfoByID(std::uint32_t id) {
    if (!initialized) return nullptr;
    CriticalSection& lock = HostLock();
    lock.Lock();
    auto found = idMap->find(id);
    PanelInfo* info = found != idMap->end() ? found->second : nullptr;
    lock.Unlock();
    return info;
}

// The key must have the form MakeKey builds, folder and movie joined by a slash.
CMain::PanelInfo* CMain::GetPanelInfoByKey(const char* key) {
    if (!initialized || key == nullptr) return nullptr;
    CriticalSection& lock = HostLock();
    lock.Lock();
    auto found = keyMap->find(String(key));
    PanelInfo* info = found != keyMap->end() ? found->second : nullptr;
    lock.Unlock();
    return info;
}

void CMain::ListenToEvents(bool on) {
    if (!initialized) return;
    CriticalSection& lock = HostLock();
    lock.Lock();
    // Reaches the panels that exist now; one created later is not told.
    for (auto& [id, info] : *idMap) info->panel->ListenToEvents(on);
    lock.Unlock();
}

void CMain::SetLanguage(const char* code) {
    if (code == nullptr) return;
    {
        // Stored even before Init, so that panels created later find it. The lock ends with the
        // copy: it is not recursive, and a reload that called GetLanguage while it was held would
        // block for ever.
        std::lock_guard<std::mutex> guard(languageLock);
        language = code;
    }
    if (!initialized) return;
    // Asked by a movie loading on the panel streamer: the main thread may be
    // drawing the loaded panels, and the draw lock cannot be held around a
    // reload (see the top of CMain.h). They reload at the next update, on the
    // main thread, between two draws.
    const bool fromLoadingMovie = CVeskPanelStreamer::OnLoadingThread();
    CriticalSection& lock = HostLock();
    lock.Lock();
    for (auto& [id, info] : *idMap) {
        IVeskPanel* panel = info->panel;
        if (panel->IsLoaded()) {
            // Started from this panel's own movie: it reloads at the next update.
            if (fromLoadingMovie || !panel->SetLanguage(code)) panel->languagePending = true;
        } else if (panel->IsLoadRequested()) {
            // Its Init may have read the old language: reload once when loaded.
            panel->languagePending = true;
        }
        // A panel not yet loading reads the language in its Init.
    }
    lock.Unlock();
}

// Returns a copy, so a change from another thread cannot alter the text while the caller reads it.
String CMain::GetLanguage() const {
    std::lock_guard<std::mutex> guard(languageLock);
    return language;
}

void CMain::RegisterEvent(std::uint32_t id, const char* name) {
    if (IVeskPanel* panel = GetPanelByID(id)) panel->RegisterEvent(name);
}

void CMain::SetBackground(std::uint32_t id, const char* texture) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    // Render2D and Render3D hold this lock for their whole pass, so the change falls between two
    // passes and not in the middle of one. The id was looked up first, so the script call lock is
    // already free here. The setters below work the same way.
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->GetBackground()->SetTexture(texture);
}

void CMain::EnableBackgroundAnimation(std::uint32_t id, bool on) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->GetBackground()->driftingEnabled = on;
}

void CMain::ResetBackgroundUVs(std::uint32_t id) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->GetBackground()->ResetUVs();
}

void CMain::FadeInBackground(std::uint32_t id) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->GetBackground()->FadeIn();
}

void CMain::FadeOutBackground(std::uint32_t id) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->GetBackground()->FadeOut();
}

// Only a 3D panel has an offset, so the type is tested before the cast; other panels and unknown
// ids are ignored.
void CMain::SetPanelOffset(std::uint32_t id, float x, float y, float z) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr || panel->GetType() != Types::PANEL_TYPE_3D) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    static_cast<CVeskPanel3D*>(panel)->offset = Vector3(x, y, z);
}

void CMain::SetPanelRotation(std::uint32_t id, float degrees) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr || panel->GetType() != Types::PANEL_TYPE_3D) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    static_cast<CVeskPanel3D*>(panel)->rotation = degrees;
}

void CMain::StartFadeInEffect(std::uint32_t id) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->StartFadeInEffect();
}

void CMain::StartFadeOutEffect(std::uint32_t id) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    panel->StartFadeOutEffect();
}

// A null parameter becomes an empty string, so receivers get one parameter and not none.
void CMain::QueueMessage(const char* name, const char* param, bool force) {
    QueueMessage(name, std::vector<String>{String(param != nullptr ? param : "")}, force);
}

// Nothing is delivered here: the message waits for Update, which may run on another thread than
// the caller.
void CMain::QueueMessage(const char* name, const std::vector<String>& params, bool force) {
    std::lock_guard<std::mutex> lock(queueLock);
    broadcastQueue.push_back(Types::Message{String(name != nullptr ? name : ""), params, force});
    // The record is separate from the queue and keeps the message after delivery. ClearBroadcasts
    // switches it on.
    if (recordBroadcasts) broadcastRecord.push_back(Broadcast{String(name != nullptr ? name : ""), params});
}

// Goes straight to one panel's own queue, so it is neither broadcast nor recorded. An unknown id
// drops the message.
void CMain::QueueMessage(std::uint32_t id, const char* name, const char* param, bool force) {
    IVeskPanel* panel = GetPanelByID(id);
    if (panel == nullptr) return;
    panel->QueueMessage(Types::Message{String(name != nullptr ? name : ""),
                                       {String(param != nullptr ? param : "")}, force});
}

// The texts are converted once for all panels and freed after the walk, so the pointers are valid
// only during each panel's SendEvent. Panels that are not loaded miss the message, since it is not
// kept for them.
void CMain::SendEvent(const Types::Message& message) {
    if (!initialized) return;
    char16_t* name = Utils::ConvertUTF8ToWChar(message.name.c_str());
    std::vector<char16_t*> parameters;
    parameters.reserve(message.parameters.size());
    for (const String& parameter : message.parameters) {
        parameters.push_back(Utils::ConvertUTF8ToWChar(parameter.c_str()));
    }
    CriticalSection& lock = HostLock();
    lock.Lock();
    // The next id above the last: a movie's script may add panels meanwhile.
    for (auto it = idMap->begin(); it != idMap->end();) {
        const std::uint32_t id = it->first;
        IVeskPanel* panel = it->second->panel;
        if (panel->IsLoaded()) {
            panel->SendEvent(name, static_cast<unsigned short>(parameters.size()), parameters.data(), false);
        }
        it = idMap->upper_bound(id);
    }
    lock.Unlock();
    for (char16_t* parameter : parameters) delete[] parameter;
    delete[] name;
}

// The caller holds the script call lock, and the iterator is dead afterwards. The record leaves
// the render queue and both maps before it is deleted, so no later lookup or draw can find it. The
// queue lock is taken inside the script call lock here; taking them the other way round elsewhere
// could deadlock.
void CMain::DeleteRecord(std::map<std::uint32_t, PanelInfo*>::iterator it) {
    PanelInfo* info = it->second;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        // Removes every entry, as one panel may have been queued more than once.
        renderQueue->remove(info);
    }
    keyMap->erase(info->key);
    idMap->erase(it);
    delete info->panel;
    delete info;
}

void CMain::Update(float dt) {
    CVeskPanelStreamer::Instance()->Tick(HostMicroseconds(dt));
    if (initialized) {
        CriticalSection& lock = HostLock();
        lock.Lock();
        for (auto it = idMap->begin(); it != idMap->end();) {
            const std::uint32_t id = it->first;
            IVeskPanel* panel = it->second->panel;
            if (panel->IsLoaded()) {
                if (panel->languagePending) {
                    // A refused change leaves the flag set, so it is tried again at the next
                    // update.
                    panel->languagePending = !panel->SetLanguage(GetLanguage().c_str());
                }
                panel->Update(dt);
                // Tested after the panel's own update, so a marked panel still gets a last one.
                if (panel->IsMarkedForDeletion()) {
                    ScriptCall::CallWithInt(script, "removePanelCallback", int(id));
                    // The callback may have created or changed panels, so the record is looked up
                    // afresh by number.
                    auto again = idMap->find(id);
                    // The callback may have revived it (same key) or asked nothing.
                    if (again != idMap->end() && again->second->panel->IsMarkedForDeletion()) {
                        HostTrace("panel remove " + std::to_string(id));
                        DeleteRecord(again);
                    }
                }
            }
            // Stepping by number works even when the record was just erased: with panels 3, 5 and
            // 8, removing 5 still leads on to 8.
            it = idMap->upper_bound(id);
        }
        lock.Unlock();
    }
    // Each message is taken out under the queue lock and sent without it, so a receiver can queue
    // another message, which is then sent in this same update. Before Init, SendEvent returns at
    // once and the message is lost.
    for (;;) {
        Types::Message message;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (broadcastQueue.empty()) break;
            message = broadcastQueue.front();
            broadcastQueue.pop_front();
        }
        SendEvent(message);
    }
    inputEnabled = true;
}

// From here until EndRender a replaced copy target is listed instead of deleted. The two per-frame
// flags start at false so that they tell what this frame did.
void CMain::BeginRender() {
    if (duplicator != nullptr) {
        duplicator->insideFrame = true;
        duplicator->copyMadeThisFrame = false;
    }
    if (blur != nullptr) {
        blur->insideFrame = true;
        blur->drawnThisFrame = false;
    }
}

void CMain::EndRender() {
    // copyMadeThisFrame is left alone, because DeleteQueuedResources reads it after the frame.
    if (duplicator != nullptr) duplicator->insideFrame = false;
    if (blur != nullptr) blur->insideFrame = false;
}

void CMain::Render2D(IRenderTarget* target) {
    if (!initialized) return;
    std::vector<PanelInfo*> queue;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        // Drawing works on a copy, so the queue lock is free while panels draw and the queue can
        // be changed meanwhile. Panels are drawn in the order they were queued, later ones over
        // earlier ones.
        queue.assign(renderQueue->begin(), renderQueue->end());
    }
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    for (PanelInfo* info : queue) {
        IVeskPanel* panel = info->panel;
        if (!panel->IsLoaded() || !panel->IsPanel2D()) continue;
        panel->GetBackground()->Render();
        // Set up after the background has drawn and reset before the next panel, so these states
        // apply to this panel's movie only.
        RenderStatesBuffer states;
        states.Set(RenderState::BlendMode, 1);
        states.Set(RenderState::BlendSrc, 4);
        states.Set(RenderState::BlendDst, 5);
        states.Set(RenderState::CullMode, 0);
        states.Set(RenderState::DepthTest, 0);
        panel->Render(target);
        states.Reset();
    }
}

// Takes the loaded panels that Render2D skips. Both walk the same queue, so the host can queue all
// kinds of panel together. No render states are set here.
void CMain::Render3D(IRenderTarget* target) {
    if (!initialized) return;
    std::vector<PanelInfo*> queue;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        queue.assign(renderQueue->begin(), renderQueue->end());
    }
    std::lock_guard<std::recursive_mutex> draw(drawLock);
    for (PanelInfo* info : queue) {
        IVeskPanel* panel = info->panel;
        if (!panel->IsLoaded() || panel->IsPanel2D()) continue;
        panel->GetBackground()->Render();
        panel->Render(target);
    }
}

void CMain::ClearRenderQueue() {
    if (!initialized) return;
    std::lock_guard<std::mutex> lock(queueLock);
    renderQueue->clear();
}

// The lookup has released the script call lock before the queue lock is taken, so the two are not
// nested here. Adding the same id twice draws the panel twice.
void CMain::AddToRenderQueue(std::uint32_t id) {
    PanelInfo* info = GetPanelInfoByID(id);
    if (info == nullptr) return;
    std::lock_guard<std::mutex> lock(queueLock);
    renderQueue->push_back(info);
}

// Belongs between EndRender and the next BeginRender. Inside a frame the copy target would go onto
// the list and be deleted by the very next call, while that frame's draws may still sample it.
void CMain::DeleteQueuedResources() {
    DeleteQueuedTextures(false);
    if (duplicator == nullptr) return;
    if (!duplicator->copyMadeThisFrame) duplicator->DeleteRenderTarget();
    duplicator->DeleteQueuedRenderTargets();
}

CVeskTexture* CMain::MakeTexture() { return new CVeskTexture(); }

// The streamer may still be working on the texture, so it is only marked and queued. The caller
// gives it up here and must hand it over just once, since each entry in the queue is deleted.
void CMain::DeleteTexture(CVeskTexture* texture) {
    if (texture == nullptr) return;
    texture->MarkForDelete();
    std::lock_guard<std::mutex> lock(textureLock);
    textureQueue.push_back(texture);
}

void CMain::DeleteQueuedTextures(bool wait) {
    // The queue is taken whole, so textures are deleted (and waited for)
    // without the lock; those still streaming go back to it. Waiting empties
    // the queue, including what was queued meanwhile.
    for (;;) {
        std::list<CVeskTexture*> taken;
        {
            std::lock_guard<std::mutex> lock(textureLock);
            if (textureQueue.empty()) return;
            taken.swap(textureQueue);
        }
        DeleteTakenTextures(taken, wait);
        std::lock_guard<std::mutex> lock(textureLock);
        // With three textures taken and one still streaming, two are deleted and the third returns
        // to the front, ahead of newer ones. When waiting, nothing is left to return, and the loop
        // ends once the queue is found empty.
        textureQueue.splice(textureQueue.begin(), taken);
        if (!wait) return;
    }
}

void CMain::DeleteTakenTextures(std::list<CVeskTexture*>& taken, bool wait) {
    if (wait) {
        for (CVeskTexture* texture : taken) texture->MarkForDelete();
    }
    // Taken once, so the 10 s limit counts for the whole batch and not for each texture.
    const auto start = std::chrono::steady_clock::now();
    for (auto it = taken.begin(); it != taken.end();) {
        CVeskTexture* texture = *it;
        if (texture->IsStreaming()) {
            if (!wait) {
                ++it;
                continue;
            }
            // Headless runs never wait for ever: a streamer that keeps a
            // texture for 10 s has hung.
            if (OSIsVirtualTime() && std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
                OSPanic(__FILE__, __LINE__, "CMain::DeleteQueuedTextures: a texture stayed on the streamer for 10 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The iterator has not moved, so the same texture is asked again after the pause.
            continue;
        }
        delete texture;
        it = taken.erase(it);
    }
}

void CMain::AcquireLock() {
    CriticalSection& lock = HostLock();
    lock.Lock();
    // The flag is read only with the lock held. Two calls in a row on one thread leave the lock
    // taken once, so a single ReleaseLock frees it however often AcquireLock was called.
    if (scriptLockHeld) {
        lock.Unlock();  // nested: the first holder keeps it
        return;
    }
    scriptLockHeld = true;
}

void CMain::ReleaseLock() {
    CriticalSection& lock = HostLock();
    // A release without an acquire, or from a thread that does not hold the lock, does nothing.
    if (!scriptLockHeld || !lock.IsHeldByCurrentThread()) return;
    scriptLockHeld = false;
    lock.Unlock();
}

vesk::DataProvider* CMain::CreateDataProvider(vesk::Player* player, const char16_t* name) {
    // Needs both a provider manager and the localisation data stored by Init; the caller must be
    // ready for null.
    if (dataProviderMgr == nullptr || loca == nullptr) return nullptr;
    return dataProviderMgr->CreateDataProvider(player, name, *loca);
}

// Removes panels whether marked or not, and without the script's removal callback. The render
// queue is emptied first because its entries point to the records deleted here. Exit stops the
// panel streamer before this, so no load is still using a panel.
void CMain::DeleteAllVeskPanels() {
    CriticalSection& lock = HostLock();
    lock.Lock();
    {
        std::lock_guard<std::mutex> guard(queueLock);
        renderQueue->clear();
    }
    for (auto& [id, info] : *idMap) {
        delete info->panel;
        delete info;
    }
    idMap->clear();
    keyMap->clear();
    lock.Unlock();
}

std::vector<CMain::Broadcast> CMain::GetBroadcasts() const {
    std::lock_guard<std::mutex> lock(queueLock);
    return broadcastRecord;
}

void CMain::ClearBroadcasts() {
    std::lock_guard<std::mutex> lock(queueLock);
    broadcastRecord.clear();
    // Recording begins with this call, so it must come before the messages that GetBroadcasts is
    // to return.
    recordBroadcasts = true;
}

}  // namespace CVesk
