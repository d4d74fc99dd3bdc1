/*
 * Watches the disc drive and, on an error, holds the program in a loop that shows a message until
 * the disc answers again. Update and CheckErrorWithDummyIO detect trouble and call ResolveError,
 * which silences the game, draws error frames while it probes a small file, and then restores
 * sound, pointer and dimming. The loop runs on the thread that called Init; other threads hand
 * their error over through a shared record and block until a loop has finished. Init must come
 * before the first check, and Exit wakes the waiting threads before it frees the font, camera and
 * pictures.
 */
#include "game/console/DvdStatusMonitor.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/StdFileImpl.h"
#include "base/memory/MemoryAlignment.h"
#include "base/memory/MemoryAllocation.h"
#include "base/core/FatalError.h"
#include "base/threads/CriticalSection.h"
#include "engine/device/BackBuffer.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/RenderTarget.h"
#include "engine/render/Constants.h"
#include "engine/render/OrthogonalCamera.h"
#include "engine/render/Render3D.h"
#include "engine/render/RenderEngine.h"
#include "engine/textures/TextureBase.h"
#include "game/GameApplication.h"
#include "game/GameTrace.h"
#include "game/console/ForceFeedback.h"
#include "game/console/ResetHandling.h"
#include "game/console/RomFont.h"
#include "game/console/WiiPointer.h"
#include "game/script/MenuNotifications.h"
#include "game/services/Global.h"
#include "game/states/WorkoutState.h"
#include "game/video/VornVideo.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSHost.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/sc/SC.h"
#include "sound/Main.h"
#include "workout/camera/UsbCamera.h"
#include "workout/catalogue/WorkoutManager.h"
#include "workout/data/WorkoutInfo.h"
#include "workout/data/WorkoutMetaInfo.h"

// The first index into ERROR_MESSAGE: 0 Europe, 1 America, 2 Japan. Init replaces this default.
int DvdStatusMonitor::regionIndex = 1;
int DvdStatusMonitor::language = 0;
RomFont* DvdStatusMonitor::romFont = nullptr;
OrthogonalCamera* DvdStatusMonitor::orthoCamera = nullptr;
unsigned char* DvdStatusMonitor::asyncSeekBuffer = nullptr;
// Atomic because the flag may be raised on a different thread from the one whose Update reads it.
std::atomic<bool> DvdStatusMonitor::hasStreamError{false};
bool DvdStatusMonitor::showLoadingAnimation = false;
const char* DvdStatusMonitor::message = "";
const char* const DvdStatusMonitor::DUMMY_FILE = "wii/Startup/Homebutton/HomeButton2/home.csv";

// Rows a region does not use hold "". Messages 0 and 1 are the same text.
const char* const DvdStatusMonitor::ERROR_MESSAGE[kRegions][kLanguages][kMessages] = {
    {  // Europe
        {  // English
            "Please insert the Kelvarine \x96 Brantel disc.",
            "Please insert the Kelvarine \x96 Brantel disc.",
            "The disc could not be read.\n\nRefer to the Wii Operations Manual for details.",
            "An error has occurred.\n\nPress the EJECT Button, remove the disc, and turn off the power to the console. Please read the Wii Operations Manual for further instructions.",
        },
        {  // French
            "Veuillez ins\xE9rer le disque Sorquine - Brantel Fitness.",
            "Veuillez ins\xE9rer le disque Sorquine - Brantel Fitness.",
            "Impossible de lire le disque.\n\nVeuillez vous r\xE9" "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails.",
            "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez le disque et \xE9teignez la console.\n\nVeuillez vous r\xE9" "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails.",
        },
        {  // Spanish
            "Inserta el disco de Pelundra \x96 Brantel.",
            "Inserta el disco de Pelundra \x96 Brantel.",
            "No se puede leer el disco.\n\nConsulta el manual de instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
            "Se ha producido un error.\n\nPulsa el Bot\xF3n EJECT, extrae el disco y apaga la consola.\n\nConsulta el manual de instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
        },
        {  // German
            "Bitte schiebe die Dervilan \x96 Brantel-Disc ein.",
            "Bitte schiebe die Dervilan \x96 Brantel-Disc ein.",
            "Diese Disc kann nicht gelesen werden.\n\nBitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu erhalten.",
            "Ein Fehler ist aufgetreten.\n\nDr\xFC" "cke den Ausgabeknopf, entnimm die Disc und schalte die Wii-Konsole aus.\n\nBitte lies die Wii-Bedienungsanleitung, um weitere Informationen zu erhalten.",
        },
        {  // Italian
            "Inserisci il disco di Tavellio \x96 Brantel.",
            "Inserisci il disco di Tavellio \x96 Brantel.",
            "Impossibile leggere il disco.\n\nPer maggiori informazioni, consulta il manuale di istruzioni della console Wii.",
            "Si \xE8 verificato un errore.\n\nPremi il pulsante EJECT, estrai il disco e spegni la console.\n\nPer maggiori informazioni, consulta il manuale di istruzioni della console Wii.",
        },
        {  // Dutch
            "Voer de disk van Kelvarine \x96 Brantel in.",
            "Voer de disk van Kelvarine \x96 Brantel in.",
            "De disk kan niet worden gelezen.\n\nLees de Wii-handleiding voor meer informatie.",
            "Er is een fout opgetreden.\n\nDruk op de EJECT-knop, verwijder de disk en zet het Wii-systeem uit.\n\nLees de Wii-handleiding voor meer informatie.",
        },
        {"", "", "", ""},  // Japanese
    },
    {  // America
        {  // English
            "Please insert the Quorvath disc.",
            "Please insert the Quorvath disc.",
            "The disc could not be read.\n\nRefer to the Wii Operations Manual for details.",
            "An error has occurred.\n\nPress the EJECT Button, remove the disc, and turn off the power to the console. Please read the Wii Operations Manual for further instructions.",
        },
        {  // French
            "Veuillez ins\xE9rer le disque Quorvath.",
            "Veuillez ins\xE9rer le disque Quorvath.",
            "Impossible de lire le disque.\n\nVeuillez vous r\xE9" "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails.",
            "Une erreur est survenue.\n\nAppuyez sur le bouton EJECT, retirez le disque et \xE9teignez la console.\n\nVeuillez vous r\xE9" "f\xE9rer au mode d'emploi Wii pour plus de d\xE9tails.",
        },
        {  // Spanish
            "Inserta el disco de Quorvath.",
            "Inserta el disco de Quorvath.",
            "No se puede leer el disco.\n\nConsulta el manual de instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
            "Se ha producido un error.\n\nPulsa el Bot\xF3n EJECT, extrae el disco y apaga la consola.\n\nConsulta el manual de instrucciones de la consola Wii para obtener m\xE1s informaci\xF3n.",
        },
        {"", "", "", ""},  // German
        {"", "", "", ""},  // Italian
        {"", "", "", ""},  // Dutch
        {"", "", "", ""},  // Japanese
    },
    {  // Japan
        {"", "", "", ""},  // English
        {"", "", "", ""},  // French
        {"", "", "", ""},  // Spanish
        {"", "", "", ""},  // German
        {"", "", "", ""},  // Italian
        {"", "", "", ""},  // Dutch
        {  // Japanese
            "Quorvath \x82\xCC\x83" "f\x83" "B\x83X\x83N\x82\xF0\x83Z\x83" "b\x83g\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B",
            "Quorvath \x82\xCC\x83" "f\x83" "B\x83X\x83N\x82\xF0\x83Z\x83" "b\x83g\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B",
            "\x83" "f\x83" "B\x83X\x83N\x82\xF0\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81" "B\n\x82\xAD\x82\xED\x82\xB5\x82\xAD\x82\xCDWii\x96{\x91\xCC\x82\xCC\x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91\x82\xF0\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B",
            "\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "B\n\n\x83" "C\x83W\x83" "F\x83N\x83g\x93{\x83^\x83\x93\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x83" "f\x83" "B\x83X\x83N\x82\xF0\x8E\xE6\x82\xE8\x8Fo\x82\xB5\x82\xC4\x82\xA9\x82\xE7\x81" "A\x96{\x91\xCC\x82\xCC\x93" "d\x8C\xB9\x82\xF0OFF\x82\xC9\x82\xB5\x82\xC4\x81" "A\x96{\x91\xCC\x82\xCC\x8E\xE6\x88\xB5\x90\xE0\x96\xBE\x8F\x91\x82\xCC\x8Ew\x8E\xA6\x82\xC9\x8F]\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B",
        },
    },
};

namespace {

constexpr unsigned kDvdProbeBytes = 32;
constexpr unsigned kDvdWrapWidth = 400;
constexpr float kDvdFrameTime = 1.0f / 60.0f;
constexpr int kDvdProbePolls = 100;  // 10 ms each: 1.0 s
// The picture for each message number (messages 0 and 1 share one).
constexpr int kJpErrorIndex[DvdStatusMonitor::kMessages] = {0, 0, 1, 2};

// The Japanese messages drawn ahead of time, owned here and freed by Exit. In the other regions
// the entries stay null and the text is drawn with the font.
RenderTarget* jpDiscError[3] = {};
// Borrowed from one of the pictures above, never freed through this pointer; null while no error
// picture applies.
TextureBase<TextureImpl>* activeErrorTex = nullptr;
DvdStatusMonitor::ScheduleAheadFunction gDvdScheduleAhead = nullptr;
DvdStatusMonitor::FrameHook gDvdFrameHook = nullptr;
unsigned gDvdLoopEntries = 0;
float gDvdFrameTime = kDvdFrameTime;
int gDvdLastStatus = 0;

// The loop belongs to the main thread (the one that ran Init): another thread
// that meets a disc error hands it over and waits until a loop has run.
struct DvdHandOver {
    std::mutex lock;
    OSHostCondition served;
    bool hasMain = false;
    std::thread::id main;
    bool requested = false;
    bool released = false;  // the program is ending: nobody serves requests any more
    u64 loops = 0;          // loops the main thread finished
};
DvdHandOver& DvdHand() {
    static DvdHandOver* hand = new DvdHandOver;  // outlives every thread at exit
    return *hand;
}

// Before Init and after Exit no main thread is recorded, so this returns false and the caller runs
// the loop itself.
bool DvdOnOtherThread() {
    DvdHandOver& hand = DvdHand();
    const std::lock_guard<std::mutex> guard(hand.lock);
    return hand.hasMain && hand.main != std::this_thread::get_id();
}

// Back on the main thread's loop: false when nobody will run one.
bool DvdWaitForMainLoop() {
    DvdHandOver& hand = DvdHand();
    std::unique_lock<std::mutex> guard(hand.lock);
    if (hand.released || !hand.hasMain) return false;
    // Waiting for the count to change, not for the request flag to clear, means a finished loop
    // cannot be missed. If loops is 4 here, the thread goes on once it is 5 or more, even if
    // another thread has set requested again before this one wakes.
    const u64 before = hand.loops;
    hand.requested = true;
    hand.served.Wait(guard, [&] { return hand.loops != before || hand.released; });
    return true;
}

bool DvdLoopRequested() {
    DvdHandOver& hand = DvdHand();
    const std::lock_guard<std::mutex> guard(hand.lock);
    return hand.requested;
}

// A loop ran (or ended for a reset): every thread waiting for it goes on.
void DvdLoopDone() {
    DvdHandOver& hand = DvdHand();
    const std::lock_guard<std::mutex> guard(hand.lock);
    hand.requested = false;
    ++hand.loops;
    hand.served.NotifyAll();
}

// Turns the console's language into the second index of ERROR_MESSAGE. Rows that are empty for a
// region must not be chosen: a console set to German gives 3 in Europe but 0, English, in America.
// Japan always gives 6, whatever the console says.
int DvdLanguageFor(int region, u8 console) {
    if (region == 2) return 6;
    if (region == 0) {
        switch (console) {
        case SC_LANG_GERMAN: return 3;
        case SC_LANG_FRENCH: return 1;
        case SC_LANG_SPANISH: return 2;
        case SC_LANG_ITALIAN: return 4;
        case SC_LANG_DUTCH: return 5;
        default: return 0;
        }
    }
    switch (console) {
    case SC_LANG_FRENCH: return 1;
    case SC_LANG_SPANISH: return 2;
    default: return 0;
    }
}

// The program is leaving (reset, power, a system menu): the loop must end.
bool DvdLeaving() { return ResetHandling::HasExited() || OSHostGetExit() != OSHostExit::None; }

// Headless, nothing but the input schedule can end a disc error: a loop that
// runs with no line ahead would run forever.
void DvdCheckScheduleAhead() {
    if (gDvdScheduleAhead == nullptr || !HostGetOptions().headless) return;
    if (!gDvdScheduleAhead()) {
        FatalError("Disc error loop (disc status %d) still running with no input line ahead", gDvdLastStatus);
    }
}

// Runs one frame of the error loop in place of the game's normal frame, which stands still
// meanwhile. The drive is checked again before drawing, so the message follows what the player
// does: once the disc is back, the text gives way to the loading animation although the probe may
// still be running.
void DvdErrorFrame(unsigned frame) {
    const OSTime start = OSGetTime();
    if (gDvdFrameHook != nullptr) gDvdFrameHook(gDvdLoopEntries, frame);
    CSound::Main::SetMasterVolume(0.0f);
    CSound::Main::GruselFixSetMs();
    ResetHandling::Update();
    // The reset service may have decided to leave in the line above; from then on nothing more is
    // updated or drawn.
    if (DvdLeaving()) return;
    DvdStatusMonitor::CheckDvdError();
    if (DvdStatusMonitor::showLoadingAnimation && g_pGameApp != nullptr) {
        g_pGameApp->UpdateLoadingScreen(gDvdFrameTime);
    }
    RenderDevice* device = RenderDevice::Instance();
    CriticalSection& lock = device->GetCriticalSection();
    // Held from the first draw call to Present, so that another thread using this lock cannot
    // touch the device in the middle of the frame.
    lock.Lock();
    DvdStatusMonitor::Render();
    device->GetBackBuffer()->Present();
    lock.Unlock();
    OSSleepTicks(OSMillisecondsToTicks(15));
    // Measured over the whole frame including the sleep and used by the next frame's loading
    // screen: 20 ms become 0.02 s.
    gDvdFrameTime = float(OSTicksToMilliseconds(OSGetTime() - start)) / 1000.0f;
}

// Another frame is needed: the probe is still pending after everything
// scheduled so far took effect.
void DvdNextErrorFrame(unsigned& frame) {
    DvdCheckScheduleAhead();
    DvdErrorFrame(frame++);
}

void DvdDrawText(const char* text, unsigned width, unsigned height) {
    RomFont* font = DvdStatusMonitor::romFont;
    if (font == nullptr || text == nullptr) return;
    // Set before measuring, so that the measured area and the drawn text break at the same width.
    font->wrapWidth = kDvdWrapWidth;
    unsigned textWidth = 0, textHeight = 0;
    font->CalcTextArea(text, false, textWidth, textHeight);
    // The sizes are converted to int before subtracting. On a 640 wide screen a text 400 wide
    // starts at 120; a text 520 high on a 480 high screen starts at -20, where unsigned arithmetic
    // would wrap to a huge number.
    font->RenderText((int(width) - int(textWidth)) / 2, (int(height) - int(textHeight)) / 2, text);
}

// Made by Init; a probe before it gets one too.
unsigned char* DvdProbeBuffer() {
    if (DvdStatusMonitor::asyncSeekBuffer == nullptr) {
        // Disc reads need a buffer aligned to 32 bytes and a length that is a multiple of 32; this
        // one meets both with a single block.
        DvdStatusMonitor::asyncSeekBuffer = new (MemoryAlignment{32}) unsigned char[kDvdProbeBytes]();
    }
    return DvdStatusMonitor::asyncSeekBuffer;
}

bool DvdWorkoutIsFitnessTest() {
    if (g_pGameApp == nullptr) return false;
    // GetTop gives null for an empty stack, and the cast gives null when another kind of state is
    // on top; both end in false on the next line.
    const auto* workout = dynamic_cast<const WorkoutState*>(g_pGameApp->GetStack().GetTop());
    if (workout == nullptr || workout->GetWorkoutInfo() == nullptr) return false;
    CData::WorkoutMetaInfo meta;
    if (!WorkoutManager::Instance()->GetWorkoutById(workout->GetWorkoutInfo()->workoutID, meta)) return false;
    return meta.IsFitnessTest();
}

}  // namespace

// Must run on the main thread, because the calling thread is recorded as the one that owns the
// error loop. It also clears an earlier release, so that hand-overs work again after Exit and a
// new Init.
void DvdStatusMonitor::Init() {
    activeErrorTex = nullptr;
    for (RenderTarget*& target : jpDiscError) target = nullptr;
    // A region outside 0 to 2 falls back to 1, which keeps the index inside ERROR_MESSAGE.
    regionIndex = Global::GAME_REGION >= 0 && Global::GAME_REGION <= 2 ? Global::GAME_REGION : 1;
    message = "";
    showLoadingAnimation = false;
    orthoCamera = new OrthogonalCamera();
    romFont = new RomFont();
    DvdProbeBuffer();
    {
        DvdHandOver& hand = DvdHand();
        const std::lock_guard<std::mutex> guard(hand.lock);
        hand.hasMain = true;
        hand.main = std::this_thread::get_id();
        hand.requested = false;
        hand.released = false;
    }
    // The system settings become ready some time after start-up, so the language is asked for only
    // once they are.
    while (SCCheckStatus() != SC_STATUS_READY) {
    }
    language = DvdLanguageFor(regionIndex, SCGetLanguage());
    if (regionIndex == 2) {
        // Drawing the pictures uses both the font and the camera, so this has to come after their
        // creation and before the font is deleted. Afterwards romFont stays null in this region,
        // and DvdDrawText does nothing.
        PrepareJpDiscErrorRt();
        // Its image is large; the pictures are all the Japanese screen needs.
        delete romFont;
        romFont = nullptr;
    }
}

void DvdStatusMonitor::Exit() {
    // Comes first: a thread blocked in DvdWaitForMainLoop would otherwise wait for a loop that
    // will not run any more.
    ReleaseWaiters();
    {
        DvdHandOver& hand = DvdHand();
        const std::lock_guard<std::mutex> guard(hand.lock);
        hand.hasMain = false;
    }
    for (RenderTarget*& target : jpDiscError) {
        delete target;
        target = nullptr;
    }
    // It came from one of the pictures just deleted, so it is cleared along with them.
    activeErrorTex = nullptr;
    delete[] asyncSeekBuffer;
    asyncSeekBuffer = nullptr;
    delete romFont;
    romFont = nullptr;
    delete orthoCamera;
    orthoCamera = nullptr;
    message = "";
}

// Called from the main thread. The drive check stands first, so message and picture are refreshed
// even when a stream error or another thread's request is what starts the loop. Returns true after
// a loop has run, also when the loop ended because the program is leaving.
bool DvdStatusMonitor::Update() {
    if (CheckDvdError() || hasStreamError.load() || DvdLoopRequested()) {
        ResolveError();
        return true;
    }
    return false;
}

bool DvdStatusMonitor::CheckDvdError() {
    StdFileImpl::CheckDvdDrive();
    const int status = int(FileSystem::Instance()->GetStatus());
    if (status >= 1 && status <= 4) {
        // Status 1 to 4 selects message 0 to 3. Status 3, for example, gives message 2, "could not
        // be read", and in Japan picture 1; status 1 and 2 share picture 0.
        const int m = status - 1;
        message = ERROR_MESSAGE[regionIndex][language][m];
        RenderTarget* picture = jpDiscError[kJpErrorIndex[m]];
        activeErrorTex = picture != nullptr ? picture->GetTexture() : nullptr;
        showLoadingAnimation = false;
        gDvdLastStatus = status;
        return true;
    }
    // Any other status counts as no drive error: the text is emptied and the loading animation is
    // allowed, which is what the loop shows while its probe is still pending.
    message = "";
    showLoadingAnimation = true;
    activeErrorTex = nullptr;
    return false;
}

// Finds an error by reading a few bytes from the disc instead of relying on the reported status
// alone. Blocks the caller while the read is pending, and for as long as the error loop lasts if
// it comes to that.
void DvdStatusMonitor::CheckErrorWithDummyIO() {
    DVDFileInfo file{};
    if (!DVDOpen(DUMMY_FILE, &file)) {
        // The probe file is part of the disc: without a drive error it is missing.
        if (!CheckDvdError()) {
            FatalError("Disc probe file \"%s\" does not open", DUMMY_FILE);
            return;
        }
        ResolveError();
        return;
    }
    // A read that is refused at once is not treated as a disc error; the file is closed and the
    // caller goes on.
    if (!DVDReadAsyncPrio(&file, DvdProbeBuffer(), kDvdProbeBytes, 0, nullptr, 1)) {
        DVDClose(&file);
        return;
    }
    // Counted polls, not the clock: headless, a sleep moves no virtual time.
    for (int polls = 0; DVDGetCommandBlockStatus(&file.cb) != DVD_STATE_END; ++polls) {
        // With the test before the sleep, polls 0 to 100 each sleep 10 ms, so a read still
        // unfinished after 101 sleeps counts as a disc error. The loop then does its own probing,
        // and this file is closed once it returns.
        if (polls > kDvdProbePolls) {
            ResolveError();
            break;
        }
        OSSleepTicks(OSMillisecondsToTicks(10));
    }
    DVDClose(&file);
}

// Lets the blocked threads go although no loop has run. The released flag stays set until the next
// Init, so a thread arriving later returns at once instead of waiting.
void DvdStatusMonitor::ReleaseWaiters() {
    DvdHandOver& hand = DvdHand();
    const std::lock_guard<std::mutex> guard(hand.lock);
    hand.released = true;
    hand.requested = false;
    hand.served.NotifyAll();
}

void DvdStatusMonitor::ResolveError() {
    // The loop's statics, the pointer, the sound and the screen are the main
    // thread's: another thread waits for the main thread's next loop.
    if (DvdOnOtherThread()) {
        DvdWaitForMainLoop();
        return;
    }
    ResolveErrorHere();
    DvdLoopDone();
}

// Runs in three steps: note the present state and silence everything, probe the disc until a read
// is over, then put the state back. If the program leaves during the second step, the third is
// skipped apart from the pointer flag.
void DvdStatusMonitor::ResolveErrorHere() {
    ++gDvdLoopEntries;
    GameTrace::Line("dvd-error " + std::to_string(int(FileSystem::Instance()->GetStatus())));
    // Read before PauseAll and the volume changes below, because the way the sound is resumed
    // depends on how it was before the error.
    const bool wasMuted = CSound::Main::IsMuted();
    CSound::Main::GruselFixStoreMs();
    CSound::Main::PauseAll();
    const bool pointerWasEnabled = WiiPointer::isEnabled;
    WiiPointer::isEnabled = false;
    ForceFeedback::Instance()->DisableUntilUpdate();
    if (g_pGameApp != nullptr) g_pGameApp->SetScreenDimmingEnabled(true);
    UsbCamera* camera = UsbCamera::Instance();
    if (camera->IsEnabled()) {
        camera->SetEnabled(false);
        // DvdErrorFrame has no camera update of its own, so the camera gets one here after being
        // switched off.
        camera->Update(kDvdFrameTime);
    }
    VornVideo::MuteAllAudio(true);

    StdFileImpl* file = new StdFileImpl();
    gDvdFrameTime = kDvdFrameTime;
    unsigned frame = 0;
    bool probed = false;
    // Each pass opens the probe file anew. The loop ends when a read is over or the program is
    // leaving; the flag tells the two apart afterwards.
    while (!probed && !DvdLeaving()) {
        if (file->Open(DUMMY_FILE, File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY)) {
            // 0: the direct read is on its way; a refused read is over at once.
            if (file->ReadAsync(DvdProbeBuffer(), kDvdProbeBytes) == 0) {
                // The drive's thread serves the read: a healthy disc has it
                // done before anything shows.
                DVDWaitIdle();
                // One frame is drawn for each round in which the read is still pending. If the
                // read is already done on the first test, the player sees no error frame at all.
                while (file->GetAsyncStatus() == 0 && !DvdLeaving()) {
                    DvdNextErrorFrame(frame);
                    DVDWaitIdle();
                }
            }
            file->Close();
            // If the wait above stopped because of a reset, the read may not have finished, so it
            // must not count as a successful probe.
            probed = !DvdLeaving();
        } else {
            DvdNextErrorFrame(frame);
            // After a failed open, a drive error means trying again with the next pass. Without
            // one the disc is fine and the file itself is missing, which no amount of waiting
            // would cure.
            if (!DvdLeaving() && !CheckDvdError()) {
                FatalError("Disc probe file \"%s\" does not open", DUMMY_FILE);
                break;
            }
        }
    }
    delete file;
    if (!probed) {
        // Reset or power: the program ends as after its last frame, with the
        // sound already shut down by the reset service; nothing resumes.
        WiiPointer::isEnabled = pointerWasEnabled;
        return;
    }
    GameTrace::Line("dvd-resolved");

    VornVideo::MuteAllAudio(false);
    CSound::Main::SetMasterVolume(1.0f);
    if (g_pGameApp != nullptr) g_pGameApp->HandleScreenDimming();
    WiiPointer::isEnabled = pointerWasEnabled;
    // Cleared only after a successful probe; left set, it would make the next Update enter the
    // loop again.
    hasStreamError = false;
    const bool inWorkout = g_pGameApp != nullptr && g_pGameApp->IsInWorkoutState();
    // If the sound was muted before, only the voice is resumed. Otherwise everything is resumed,
    // and outside a workout the playlist moves on to its next entry first.
    if (wasMuted) {
        CSound::Main::ResumeVoice();
    } else {
        if (!inWorkout) CSound::Main::PlaylistPlayNext();
        CSound::Main::ResumeAll();
        if (DvdWorkoutIsFitnessTest()) CSound::Main::CoconutFix();
    }
    // A workout does not simply run on: its sound is paused again and the recovery notification is
    // sent, whether or not the sound was muted.
    if (inWorkout) {
        CSound::Main::Pause();
        OnRecoveredFromDvdError();
    }
}

// Does nothing but set the flag, so the caller is not held up; the loop starts with the main
// thread's next Update.
void DvdStatusMonitor::OnSoundStreamError() { hasStreamError = true; }

// Draws a black screen with the error, then the loading screen in a second pass when the drive
// reports no error. Message and picture are empty in that case, so the two do not overlap. The
// caller holds the device lock and presents the frame.
void DvdStatusMonitor::Render() {
    RenderDevice* device = RenderDevice::Instance();
    const BackBuffer* back = device->GetBackBuffer();
    RenderEngine* engine = RenderEngine::Instance();
    if (orthoCamera != nullptr) orthoCamera->Update(kDvdFrameTime);
    back->BeginRender();
    device->BeginRender();
    if (orthoCamera != nullptr) engine->PushCamera(orthoCamera);
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    if (regionIndex == 2 && language == 6) {
        if (activeErrorTex != nullptr) {
            const float o = Constants::rasterizationOffset;
            // The offset is added to the far edges as well as the near ones, so the quad is
            // shifted but keeps the full size of the back buffer.
            const float w = float(back->GetWidth()) + o, h = float(back->GetHeight()) + o;
            const Vector3 corners[4] = {{o, o, 0.0f}, {w, o, 0.0f}, {w, h, 0.0f}, {o, h, 0.0f}};
            const unsigned white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            const Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            Render3D::InternalRenderQuad(corners, white, uv, activeErrorTex);
        }
    } else {
        DvdDrawText(message, back->GetWidth(), back->GetHeight());
    }
    if (orthoCamera != nullptr) engine->PopCamera();
    device->EndRender();
    back->EndRender();
    if (showLoadingAnimation && g_pGameApp != nullptr && orthoCamera != nullptr) {
        engine->PushCamera(orthoCamera);
        g_pGameApp->RenderLoadingScreen();
        engine->PopCamera();
    }
}

void DvdStatusMonitor::PrepareJpDiscErrorRt() {
    // Slots 0, 1 and 2 take messages 0, 2 and 3, the order kJpErrorIndex relies on; message 1
    // needs no slot because its text equals message 0. A change here must be made there too.
    RenderJpDiscErrorIntoRt(0, ERROR_MESSAGE[2][6][0]);
    RenderJpDiscErrorIntoRt(1, ERROR_MESSAGE[2][6][2]);
    RenderJpDiscErrorIntoRt(2, ERROR_MESSAGE[2][6][3]);
    for (RenderTarget* target : jpDiscError) {
        // Asks for each texture once now, so that the first request does not fall into a disc
        // error.
        if (target != nullptr) target->GetTexture();
    }
}

void DvdStatusMonitor::RenderJpDiscErrorIntoRt(int index, const char* text) {
    if (index < 0 || index > 2) return;
    RenderDevice* device = RenderDevice::Instance();
    CriticalSection& lock = device->GetCriticalSection();
    lock.Lock();
    const BackBuffer* back = device->GetBackBuffer();
    const unsigned width = back->GetWidth(), height = back->GetHeight();
    // I4 stores four bits of grey for each pixel, so a 640 by 480 picture takes 153,600 bytes.
    RenderTarget* target = new RenderTarget(width, height, RENDER_TARGET_FORMAT_I4, RENDER_TARGET_FLAG_NONE, true, "");
    if (orthoCamera != nullptr) orthoCamera->Update(kDvdFrameTime);
    target->BeginRender(0);
    if (orthoCamera != nullptr) RenderEngine::Instance()->PushCamera(orthoCamera);
    device->Clear(RenderDevice::CLEAR_COLOR | RenderDevice::CLEAR_DEPTH, ColorRGBA(0, 0, 0, 255), 1.0f, 0);
    DvdDrawText(text, width, height);
    if (orthoCamera != nullptr) RenderEngine::Instance()->PopCamera();
    target->EndRender();
    // A second call for the same index replaces the picture, and the earlier one is freed here.
    delete jpDiscError[index];
    jpDiscError[index] = target;
    lock.Unlock();
}

// Passing null switches the check in DvdCheckScheduleAhead off.
void DvdStatusMonitor::HostSetScheduleAhead(ScheduleAheadFunction ahead) { gDvdScheduleAhead = ahead; }

void DvdStatusMonitor::HostSetFrameHook(FrameHook hook) {
    gDvdFrameHook = hook;
    // Counting starts anew with each hook. The count is raised on entry to the loop, so the hook
    // sees 1 for the first loop, with frames numbered from 0.
    gDvdLoopEntries = 0;
}

// Stays true from the sound error until an error loop has ended with a successful probe.
bool DvdStatusMonitor::HasStreamError() { return hasStreamError.load(); }
