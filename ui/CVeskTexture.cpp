/*
 * Turns a requested name into a path and fills one atomic texture pointer, either at once on the
 * calling thread or later through the streamer. Both routes swap the new texture in and release
 * the one they replace, so the object owns one reference at most. The loading state is stored last
 * and tells readers how the request ended. Drawing code asks GetTexture, which may put the live
 * camera picture in front of the loaded one.
 */
#include "ui/CVeskTexture.h"

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "engine/device/RenderTarget.h"
#include "engine/textures/TextureBase.h"
#include "engine/textures/TextureImpl.h"
#include "engine/textures/TextureManager.h"
#include "ui/CVeskTextureStreamer.h"
#include "ui/Utils.h"
#include "workout/camera/UsbCamera.h"

namespace CVesk {

namespace {

// Live once the target holds a frame of the open camera: before that it
// holds a picture never written (one flat colour), and the frame read in a
// frame's update is drawn into it by the next frame's render.
CVeskTexture::EngineTexture* TextureCameraPicture() {
    UsbCamera* camera = UsbCamera::Instance();
    if (!camera->HasPicture()) return nullptr;
    RenderTarget* target = camera->GetRenderTarget();
    return target != nullptr ? target->GetTexture() : nullptr;
}

}  // namespace

CVeskTexture::~CVeskTexture() {
    // A request still queued must not outlive us (the host marks first; others may not).
    if (GetLoadingState() == 2) CVeskTextureStreamer::Instance()->Abort(this);
    DropTexture();
}

void CVeskTexture::DropTexture() {
    // The pointer is cleared in the same atomic step that reads it, so no other caller can get the
    // old texture from here and release it twice.
    if (EngineTexture* old = texture.exchange(nullptr, std::memory_order_acq_rel)) old->RemoveReference();
}

// Outside the Japanese region everything before the font part is dropped and the rest is put into
// the font folder: "img/franklin_gothic_Book.png" gives the rest "Book.png" and so
// "[PP]/Wii/UI/Fonts/Franklin_Gothic_Book.png". A name without the part comes back unchanged, and
// null counts as empty.
String CVeskTexture::RemapName(const char* name) {
    String remapped(name != nullptr ? name : "");
    if (japaneseRegion != nullptr && japaneseRegion()) return Utils::FixJapaneseFont(remapped);
    const String part(kFontNamePart);
    const int found = remapped.FindNoCase(part, 0);
    if (found < 0) return remapped;
    const int restStart = found + part.Length();
    const String rest = remapped.SubString(restStart, remapped.Length() - restStart);
    // The rest is an argument, never a format: a name holding '%' stays text.
    return String::Create(kFontPathFormat, rest.c_str());
}

bool CVeskTexture::IsStreamedName(const String& fileName) {
    return fileName.StartsWith(String("a_")) || fileName.StartsWith(String("wo_icon")) ||
           fileName.StartsWith(String("cl_icon"));
}

vesk::Result CVeskTexture::Load(const char* name) {
    if (name == nullptr) return vesk::Result::kFailed;
    path = FileSystem::Instance()->DecodePath(RemapName(name));
    const String fileName = PathUtil::GetFileName(path);
    if (fileName.CompareNoCase(String(kCameraImageName)) == 0) {
        // No return here: the file of that name is still loaded below and serves as the picture
        // whenever the camera has none.
        cameraPicture = true;
    } else if (IsStreamedName(fileName)) {
        Queue();
        return vesk::Result::kPending;
    }
    EngineTexture* loaded = TextureManager::Instance()->LoadTexture(path, TextureManager::MIPMAP_NONE);
    // A failed load also replaces the old texture, leaving null.
    if (EngineTexture* old = texture.exchange(loaded, std::memory_order_acq_rel)) old->RemoveReference();
    loadingState.store(loaded != nullptr ? 3 : 4, std::memory_order_release);
    return loaded != nullptr ? vesk::Result::kOk : vesk::Result::kFailed;
}

int CVeskTexture::LoadAsync(const char* name) {
    // Unlike Load, this does not remap font names, and a null name is queued as an empty path.
    path = FileSystem::Instance()->DecodePath(String(name != nullptr ? name : ""));
    Queue();
    return vesk::Result::kPending;
}

void CVeskTexture::Queue() {
    // The state must be 2 before the request is handed over. The worker may finish at once, and a
    // later store would overwrite its 3 or 4 and leave the texture waiting for good.
    loadingState.store(2, std::memory_order_release);
    CVeskTextureStreamer::Instance()->LoadTexture(path.c_str(), this);
}

// Measures the loaded texture, even while GetTexture returns the camera's. On failure width and
// height are left untouched.
vesk::Result CVeskTexture::GetSize(unsigned long& width, unsigned long& height) const {
    const EngineTexture* current = texture.load(std::memory_order_acquire);
    if (current == nullptr) return vesk::Result::kFailed;
    width = current->GetImpl()->GetWidth();
    height = current->GetImpl()->GetHeight();
    return vesk::Result::kOk;
}

// The caller gets a plain pointer with no reference added.
CVeskTexture::EngineTexture* CVeskTexture::GetTexture() const {
    if (cameraPicture) {
        EngineTexture* live = cameraPictureSource != nullptr ? cameraPictureSource() : TextureCameraPicture();
        if (live != nullptr) return live;
    }
    return texture.load(std::memory_order_acquire);
}

// Takes over the reference that comes with the loaded texture. The streamer also calls this with
// null for withdrawn requests, and then a texture loaded earlier stays in place.
void CVeskTexture::NotifyAsyncLoadFinished(EngineTexture* loaded) {
    if (loaded == nullptr) {
        loadingState.store(4, std::memory_order_release);
        return;
    }
    if (IsMarkedForDelete()) {
        loaded->RemoveReference();
        loadingState.store(4, std::memory_order_release);
        return;
    }
    // Texture first: a reader that sees 3 sees it too.
    if (EngineTexture* old = texture.exchange(loaded, std::memory_order_acq_rel)) old->RemoveReference();
    loadingState.store(3, std::memory_order_release);
}

void CVeskTexture::MarkForDelete() {
    if (IsMarkedForDelete()) return;
    // If the worker has already taken the request, nothing is withdrawn and the state stays 2
    // until it reports. The mark set next makes that report drop its texture.
    if (GetLoadingState() == 2) CVeskTextureStreamer::Instance()->Abort(this);
    markedForDelete.store(true, std::memory_order_release);
}

}  // namespace CVesk
