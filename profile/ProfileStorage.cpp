/*
 * Keeps a save banner and a fixed set of profile files on the flash memory. Checks run on the
 * calling thread, while each load or save runs on a worker that gets its file name, buffer and
 * size through members. The worker answers by writing current and then clearing busy; that order
 * lets other threads read current once they see busy clear. The section lock admits one check or
 * operation at a time and covers the thread pointer, while stateLock guards just the recorded
 * results, so polling need not wait for a running operation.
 */
#include "profile/ProfileStorage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/threads/Thread.h"
#include "engine/textures/TextureManager.h"
#include "game/services/Global.h"
#include "game/services/LotTrcError.h"
#include "game/services/RegionTitles.h"
#include "game/services/ResetHandling.h"
#include "game/services/SaveBannerUtil.h"
#include "platform/nand/NAND.h"
#include "platform/sc/SC.h"

namespace {

const char kBannerName[] = "banner.bin";
constexpr int kThreadPriority = 16;
constexpr unsigned kThreadStack = 65536;
// Three profile files and the banner.
constexpr unsigned kEntriesNeeded = 4;
constexpr u8 kPermission = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;

using Result = ProfileStorage::ProfileResult;

String ProfileName(int i) { return String::Create("PROFILE%i", i); }

// 32-byte aligned, zeroed scratch for banners and blocks.
struct Aligned {
    // The empty parentheses zero the bytes; the blank profile files written by WiiSanityCheck
    // depend on it.
    explicit Aligned(unsigned n) : bytes(new (std::align_val_t(32)) u8[n]()), size(n) {}
    // Storage from the aligned new must go back through the aligned delete with the same
    // alignment.
    ~Aligned() { ::operator delete[](bytes, std::align_val_t(32)); }
    Aligned(const Aligned&) = delete;
    Aligned& operator=(const Aligned&) = delete;
    u8* bytes;
    unsigned size;
};

// Opens read-write and writes the whole data; any short or failed step is 6
// (the flash then keeps the file's previous bytes).
Result WriteWhole(const char* name, const void* data, unsigned size) {
    NANDFileInfo info;
    if (NANDOpen(name, &info, NAND_ACCESS_RW) != NAND_RESULT_OK) return {6, 0};
    const s32 written = NANDWrite(&info, data, size);
    // Closed even after a short write so that the handle is given back; a failing close counts as
    // a failed write too.
    const s32 closed = NANDClose(&info);
    if (written != s32(size) || closed != NAND_RESULT_OK) return {6, 0};
    return {0, 0};
}

// Length of an existing file through a read handle; false when it cannot be had.
bool FileLength(const char* name, u32& length) {
    NANDFileInfo info;
    if (NANDOpen(name, &info, NAND_ACCESS_READ) != NAND_RESULT_OK) return false;
    const s32 got = NANDGetLength(&info, &length);
    NANDClose(&info);
    return got == NAND_RESULT_OK;
}

// row completes the texture file names in ConstructBanner, text supplies the title and subtitle.
struct BannerChoice {
    const char* row;
    const BannerText* text;
};

// Only English, French and Spanish depend on the region: English gives EU_EN for region 0 and
// US_EN for any other. A language not listed gets EU_EN whatever the region.
BannerChoice ChooseBanner(u8 language, int region) {
    const bool europe = region == 0;
    switch (language) {
    case SC_LANG_JAPANESE: return {"JP_JP", &RegionJP::GAME_REZE_JP};
    case SC_LANG_ENGLISH: return europe ? BannerChoice{"EU_EN", &RegionEU::GAME_REZE_EN}
                                        : BannerChoice{"US_EN", &RegionUS::GAME_REZE_EN};
    case SC_LANG_GERMAN: return {"EU_DE", &RegionEU::GAME_REZE_DE};
    case SC_LANG_FRENCH: return europe ? BannerChoice{"EU_FR", &RegionEU::GAME_REZE_FR}
                                       : BannerChoice{"US_FR", &RegionUS::GAME_REZE_FR};
    case SC_LANG_SPANISH: return europe ? BannerChoice{"EU_ES", &RegionEU::GAME_REZE_ES}
                                        : BannerChoice{"US_ES", &RegionUS::GAME_REZE_ES};
    case SC_LANG_ITALIAN: return {"EU_IT", &RegionEU::GAME_REZE_IT};
    default: return {"EU_EN", &RegionEU::GAME_REZE_EN};
    }
}

}  // namespace

ProfileStorage::ProfileStorage() { NANDSetAutoErrorMessaging(true); }

ProfileStorage::~ProfileStorage() {
    section.Lock();
    // The join has to come before name is freed, because the worker still reads it.
    delete thread;  // joins
    thread = nullptr;
    delete[] name;
    name = nullptr;
    section.Unlock();
}

int ProfileStorage::CheckAndSetError(ProfileResult result) {
    switch (result.code) {
    case 0:
    case 2: return 0;
    case 3: LotTrcError::SetErrorCode("nand_07"); return 1;
    case 4: LotTrcError::SetErrorCode("nand_02"); return 1;
    case 5: LotTrcError::SetErrorCode("nand_03"); return 1;
    default: LotTrcError::SetErrorCode("nand_12"); return 1;
    }
}

// Harvesting leaves lastRecorded alone; it is done here so that polling through CheckError also
// picks up a finished background save.
ProfileStorage::ProfileResult ProfileStorage::GetLastResult() {
    std::lock_guard<std::mutex> guard(stateLock);
    HarvestLocked();
    return lastRecorded;
}

// The caller holds stateLock. Clearing asyncPending makes each background outcome be taken once.
// The acquire load pairs with the worker's release store, so current is complete when it is
// copied. The thread itself is not joined here.
void ProfileStorage::HarvestLocked() {
    if (asyncPending && !busy.load(std::memory_order_acquire)) {
        asyncPending = false;
        lastSave = current;
        lastAsyncSave = current;
    }
}

ProfileStorage::ProfileResult ProfileStorage::GetLastAsyncSaveResult() {
    std::lock_guard<std::mutex> guard(stateLock);
    HarvestLocked();
    return lastAsyncSave;
}

ProfileStorage::ProfileResult ProfileStorage::GetLastSaveResult() {
    std::lock_guard<std::mutex> guard(stateLock);
    HarvestLocked();
    return lastSave;
}

// The caller holds section. Deleting a null thread does nothing. Once the join returns the worker
// has cleared busy, so a pending outcome is certain to be harvested; harvesting first could miss
// it.
void ProfileStorage::FinishWorker() {
    delete thread;  // joins
    thread = nullptr;
    std::lock_guard<std::mutex> guard(stateLock);
    HarvestLocked();
}

// Does not take section, so it can be polled while another thread waits inside an operation. When
// it returns true, a background save's outcome has already been filed.
bool ProfileStorage::IsDone() {
    if (busy.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(stateLock);
    HarvestLocked();
    return true;
}

int ProfileStorage::CheckError() { return CheckAndSetError(GetLastResult()); }

ProfileStorage::ProfileResult ProfileStorage::Init() { return Check(false); }

ProfileStorage::ProfileResult ProfileStorage::CheckAndRepair() { return Check(true); }

ProfileStorage::ProfileResult ProfileStorage::Check(bool repair) {
    section.Lock();
    FinishWorker();  // no check beside a write
    // ConstructBanner switches the delay off and on again during the check, and expects it to be
    // on when called.
    ResetHandling::EnableDelay(true);
    ProfileResult result = WiiSanityCheck(repair);
    ResetHandling::EnableDelay(false);
    CheckAndSetError(result);
    {
        std::lock_guard<std::mutex> guard(stateLock);
        lastRecorded = result;
    }
    section.Unlock();
    return result;
}

ProfileStorage::ProfileResult ProfileStorage::SaveProfile(void* data, unsigned bytes, const String& file,
                                                          OperatingMode mode) {
    return Operate(data, bytes, file, true, mode);
}

ProfileStorage::ProfileResult ProfileStorage::LoadProfile(void* data, unsigned bytes, const String& file) {
    return Operate(data, bytes, file, false, OPERATING_MODE_WAIT);
}

ProfileStorage::ProfileResult ProfileStorage::Operate(void* data, unsigned bytes, const String& file, bool saving,
                                                      OperatingMode mode) {
    section.Lock();
    // The previous worker is joined first. A background save's outcome goes
    // to the last save's result and never refuses this call; only a failing
    // recorded result does.
    FinishWorker();
    const ProfileResult recorded = GetLastResult();
    if (CheckAndSetError(recorded) == 1) {
        section.Unlock();
        return recorded;
    }
    // The old worker has been joined, so nothing reads the previous name any more. The new one is
    // copied because an asynchronous save may still need it after the caller's String is gone.
    delete[] name;
    const size_t length = std::strlen(file.c_str());
    name = new char[length + 1];
    std::memcpy(name, file.c_str(), length + 1);
    buffer = data;
    size = bytes;
    operation = 1;
    current = ProfileResult{};
    // Set before the thread exists. Set afterwards, it could overwrite the clear of a worker that
    // had already finished, and the storage would look busy for ever.
    busy.store(true, std::memory_order_release);
    Thread::Body body = saving ? Thread::Body(this, &ProfileStorage::SavingThreadProc)
                               : Thread::Body(this, &ProfileStorage::LoadingThreadProc);
    thread = new Thread(body, nullptr, kThreadPriority, kThreadStack, 0,
                        saving ? "Profile Saving Thread" : "Profile Loading Thread");
    // Stays at code 0 for a save that is not waited for, so a background save that later ends with
    // 6 still returns and records 0 here.
    ProfileResult result;
    const bool wait = !saving || mode == OPERATING_MODE_WAIT;
    if (wait) {
        delete thread;  // joins
        thread = nullptr;
        delete[] name;
        name = nullptr;
        // Read without a lock, which is sound because the worker has been joined.
        result = current;
    }
    {
        std::lock_guard<std::mutex> guard(stateLock);
        lastRecorded = result;
        // A load leaves lastSave as it was, and a waited save leaves lastAsyncSave as it was.
        asyncPending = !wait;
        if (saving && wait) lastSave = result;
    }
    section.Unlock();
    return result;
}

// Runs on the worker. Reset and power are held off from the creation of the file to the end of the
// write, so that neither cuts the write short.
unsigned ProfileStorage::SavingThreadProc(const ThreadArgument&) {
    ResetHandling::EnableDelay(true);
    ProfileResult result{6, 0};
    const s32 created = NANDCreate(name, kPermission, 0);
    // An existing file is the normal case after the first use and is written over. Any other
    // create result leaves the preset 6.
    if (created == NAND_RESULT_OK || created == NAND_RESULT_EXISTS) result = WriteWhole(name, buffer, size);
    ResetHandling::EnableDelay(false);
    // The result must be stored before busy is released, since readers take current as soon as
    // they see the flag clear.
    current = result;
    busy.store(false, std::memory_order_release);
    return 0;
}

// Runs on the worker. A missing file gives 2, while a failed open or read gives 6. Only 6 counts
// as a failure in CheckAndSetError, so an empty save does not block later operations.
unsigned ProfileStorage::LoadingThreadProc(const ThreadArgument&) {
    ProfileResult result{6, 0};
    NANDFileInfo info;
    const s32 opened = NANDOpen(name, &info, NAND_ACCESS_READ);
    if (opened == NAND_RESULT_NOEXISTS) {
        result = {2, 0};
    } else if (opened == NAND_RESULT_OK) {
        const s32 read = NANDRead(&info, buffer, size);
        NANDClose(&info);
        if (read >= 0) {
            // A stored block starts with its magic, so sampled words find it.
            result = {2, 0};
            const u8* bytes = static_cast<const u8*>(buffer);
            // Looks at bytes 0-3, 16-19, 32-35 and so on, and stops at the first group with a
            // non-zero byte; a blank 65536-byte file takes 4096 groups. The inner test against
            // size covers a last group that is cut off: with 18 bytes only 16 and 17 are read.
            for (unsigned at = 0; at < size && result.code == 2; at += 16) {
                for (unsigned i = at; i < at + 4 && i < size; ++i) {
                    if (bytes[i] != 0) result = {0, 0};
                }
            }
        }
    }
    current = result;
    busy.store(false, std::memory_order_release);
    return 0;
}

// Call it with the reset delay on: the delay is dropped for the slow loading and switched on at
// the end without regard to its earlier state.
unsigned ProfileStorage::ConstructBanner(unsigned char*& banner) {
    // Texture loading may take long: reset and power are not held off for it.
    ResetHandling::EnableDelay(false);
    // Spins until the system settings are ready, because the language is read from them next.
    while (SCCheckStatus() != SC_STATUS_READY) {
    }
    const BannerChoice choice = ChooseBanner(SCGetLanguage(), Global::GAME_REGION);
    SaveBannerUtil::InitBanner(banner, choice.text->title, choice.text->subtitle);
    TextureManager* textures = TextureManager::Instance();
    TextureBase<TextureImpl>* picture =
        textures->LoadTexture(String::Create("[PFP]/Icons/SAVEBANNER_%s.q5", choice.row), TextureManager::MIPMAP_NONE);
    SaveBannerUtil::SetBannerTexture(banner, picture);
    // Gives back the reference from the load once the banner has been filled; a texture that did
    // not load is null and has none to give back.
    if (picture != nullptr) picture->RemoveReference();
    TextureBase<TextureImpl>* icon =
        textures->LoadTexture(String::Create("[PFP]/Icons/SAVEICON_%s.q5", choice.row), TextureManager::MIPMAP_NONE);
    SaveBannerUtil::SetIconTexture(banner, 0, icon);
    if (icon != nullptr) icon->RemoveReference();
    SaveBannerUtil::SetIconSpeed(banner, 0, SaveBannerUtil::BANNER_ICON_SPEED_NORMAL);
    ResetHandling::EnableDelay(true);
    return SaveBannerUtil::GetBannerSize(1);
}

// The banner marks a completed first use. When it exists, the banner and the profile files are
// verified; when it does not, the space is checked and all files are created. A stale banner is
// rewritten whatever repair says, as that flag concerns the profile files only.
ProfileStorage::ProfileResult ProfileStorage::WiiSanityCheck(bool repair) {
    Aligned built(SaveBannerUtil::GetBannerSize());
    unsigned char* bannerBytes = built.bytes;
    const s32 status = NANDGetStatus(kBannerName, nullptr);
    if (status == NAND_RESULT_OK) {
        u32 length = 0;
        if (!FileLength(kBannerName, length)) return {6, 0};
        const unsigned size = ConstructBanner(bannerBytes);
        // A banner of another length is deleted and created anew rather than written over, so no
        // tail of a longer one can remain. The length is then read back to confirm it.
        if (length != size) {
            if (NANDDelete(kBannerName) != NAND_RESULT_OK) return {6, 0};
            if (NANDCreate(kBannerName, kPermission, 0) != NAND_RESULT_OK) return {6, 0};
            if (WriteWhole(kBannerName, bannerBytes, size).code != 0) return {6, 0};
            if (!FileLength(kBannerName, length) || length != size) return {6, 0};
        }
        Aligned stored(size);
        NANDFileInfo info;
        if (NANDOpen(kBannerName, &info, NAND_ACCESS_READ) != NAND_RESULT_OK) return {6, 0};
        const s32 read = NANDRead(&info, stored.bytes, size);
        NANDClose(&info);
        // The length fits but the content may not, for instance after the console's language was
        // changed, since the banner was just built for the present one.
        if (read != s32(size) || std::memcmp(stored.bytes, bannerBytes, size) != 0) {
            if (NANDDelete(kBannerName) != NAND_RESULT_OK) return {6, 0};
            if (NANDCreate(kBannerName, kPermission, 0) != NAND_RESULT_OK) return {6, 0};
            if (WriteWhole(kBannerName, bannerBytes, size).code != 0) return {6, 0};
        }
        Aligned zeros(profileFileSize);
        for (int i = 0; i < kProfileCount; ++i) {
            const String file = ProfileName(i);
            u32 profileLength = 0;
            // Only presence and length are judged here; the contents of a profile are not read.
            if (NANDGetStatus(file.c_str(), nullptr) == NAND_RESULT_OK && FileLength(file.c_str(), profileLength) &&
                profileLength == profileFileSize) {
                continue;
            }
            if (!repair) return {3, 0};
            // The result is ignored because the file may not be there at all; the create below
            // decides.
            NANDDelete(file.c_str());
            const s32 created = NANDCreate(file.c_str(), kPermission, 0);
            if (created != NAND_RESULT_OK && created != NAND_RESULT_EXISTS) return {6, 0};
            if (WriteWhole(file.c_str(), zeros.bytes, profileFileSize).code != 0) return {6, 0};
        }
        return {0, 0};
    }
    if (status != NAND_RESULT_NOEXISTS) return {3, 0};

    // First use of the save data.
    const unsigned size = ConstructBanner(bannerBytes);
    // Adds up the bytes and rounds up to whole blocks. With 16384-byte blocks the profiles take
    // 196608 / 16384 = 12, and a banner of 1 to 16384 bytes makes it 13.
    const unsigned blocks = (kProfileCount * profileFileSize + size + NAND_BLOCK_SIZE - 1) / NAND_BLOCK_SIZE;
    u32 answer = 0;
    if (NANDCheck(blocks, kEntriesNeeded, &answer) != NAND_RESULT_OK) return {6, 0};
    // Bits 0 and 2 report a lack of blocks, bits 1 and 3 a lack of file entries. Blocks are tested
    // first, so an answer of 3 gives code 4, not 5. Any other bit ends as 6.
    if ((answer & 0x5u) != 0) return {4, int(blocks)};
    if ((answer & 0xAu) != 0) return {5, int(kEntriesNeeded)};
    if (answer != 0) return {6, 0};
    Aligned zeros(profileFileSize);
    for (int i = 0; i < kProfileCount; ++i) {
        const String file = ProfileName(i);
        const s32 created = NANDCreate(file.c_str(), kPermission, 0);
        if (created == NAND_RESULT_EXISTS) {
            // Left by a first use cut short: a whole-sized file is kept.
            u32 length = 0;
            if (FileLength(file.c_str(), length) && length == profileFileSize) continue;
        } else if (created != NAND_RESULT_OK) {
            return {3, 0};
        }
        // Reached for a new file and for a leftover of the wrong length. The zeros make
        // LoadProfile answer 2 until a real save is written.
        if (WriteWhole(file.c_str(), zeros.bytes, profileFileSize).code != 0) return {6, 0};
    }
    // The banner comes last on purpose: if the first use is cut short before this, the next check
    // finds no banner and goes through the creation again.
    const s32 created = NANDCreate(kBannerName, kPermission, 0);
    if (created != NAND_RESULT_OK && created != NAND_RESULT_EXISTS) return {6, 0};
    return WriteWhole(kBannerName, bannerBytes, size);
}
