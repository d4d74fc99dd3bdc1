#pragma once
// The middleware player of one panel: resolves the movie's file names against
// the panel's folder and reports the events its movie listens to.
#include "base/core/String.h"
#include "platform/os/OSTypes.h"
#include "ui_middleware/Player.h"

namespace CVesk {

class CVeskPlayer : public vesk::Player {
public:
    // folder ends with "/" when names are to go below it: nothing is inserted.
    CVeskPlayer(u32 panelId, const String& folder, const String& movie);
    ~CVeskPlayer() override;

    void OnMovieInfoLoaded(vesk::MovieInfo info) override;
    // Posts Evt_Register_Event(panel id, UTF-8 name) on the event manager.
    void OnEventListenerRegistered(const char16_t* name) override;
    void OnEventListenerUnregistered(const char16_t* name) override;
    // "/x" or "\x" (two characters or more): x, without the folder; a font
    // descriptor in Japanese: its Japanese font; anything else: folder + name.
    vesk::Result ResolveFileId(FileType type, const char* name, vesk::BasicStringInterface<char>& out) override;
    // A resolved ".png" (any case, any delimiter) is a texture.
    vesk::Result ResolveFileType(FileType requested, const char* name, const char* resolvedName,
                                 FileType& out) override;

    u32 GetPanelId() const { return panelId; }
    const String& GetFolder() const { return folder; }
    const String& GetMovie() const { return movie; }

private:
    u32 panelId;
    String folder;
    String movie;
};

}  // namespace CVesk
