/*
 * Connects one panel's movie to the game's files and events. Names the movie asks for are resolved
 * by the middleware first and then placed below the panel's folder, with exceptions for rooted
 * names and Japanese fonts. Listener registrations are posted as engine events and also passed on
 * to the base class.
 */
#include "ui/CVeskPlayer.h"

#include "ui/Evt_Register_Event.h"
#include "ui/Utils.h"
#include "workout/events/EventMgr.h"
#include "workout/loca/LocaDB.h"

namespace CVesk {

CVeskPlayer::CVeskPlayer(u32 panelId_, const String& folder_, const String& movie_)
    : panelId(panelId_), folder(folder_), movie(movie_) {}

CVeskPlayer::~CVeskPlayer() = default;

void CVeskPlayer::OnMovieInfoLoaded(vesk::MovieInfo info) { (void)info; }

void CVeskPlayer::OnEventListenerRegistered(const char16_t* name) {
    auto* event = new Evt_Register_Event(panelId, Utils::ConvertWCharToUTF8(name));
    // Without a listener for the type the manager does not take the event.
    if (!EventMgr::Instance()->QueueEvent(event)) delete event;
    vesk::Player::OnEventListenerRegistered(name);
}

void CVeskPlayer::OnEventListenerUnregistered(const char16_t* name) { vesk::Player::OnEventListenerUnregistered(name); }

vesk::Result CVeskPlayer::ResolveFileId(FileType type, const char* name, vesk::BasicStringInterface<char>& out) {
    const String text(name != nullptr ? name : "");
    // A lone "/" is too short for this branch and is resolved like a plain name.
    if (text.Length() >= 2 && (text.c_str()[0] == '/' || text.c_str()[0] == '\\')) {
        return vesk::Player::ResolveFileId(type, text.c_str() + 1, out);
    }
    String lower(text);
    lower.ToLower();
    if (LocaDB::Instance()->GetUsedLanguage().CompareNoCase("Japanese") == 0 && lower.EndsWith(".vfd")) {
        // The prefix has to be in place before FixJapaneseFont, which gets the lowered and
        // prefixed name.
        if (movie.Compare("Credits.zwk") == 0) lower = String(Utils::CREDITS_PREFIX) + lower;
        lower = Utils::FixJapaneseFont(lower);
        const vesk::Result result = vesk::Player::ResolveFileId(type, lower.c_str(), out);
        // Replaces what the base wrote; only its result code is kept, and the folder is not added.
        out = lower.c_str();
        return result;
    }
    const vesk::Result result = vesk::Player::ResolveFileId(type, text.c_str(), out);
    // Folder "ui/" and a base result of "bg.png" give "ui/bg.png". The text is joined in a string
    // of its own before out is overwritten.
    const String resolved = folder + String(out.CStr() != nullptr ? out.CStr() : "");
    out = resolved.c_str();
    return result;
}

vesk::Result CVeskPlayer::ResolveFileType(FileType requested, const char* name, const char* resolvedName,
                                          FileType& out) {
    (void)name;
    String resolved(resolvedName != nullptr ? resolvedName : "");
    resolved.Replace("\\", "/", 0, true, true);
    const int dot = resolved.FindReverse(unsigned('.'));
    const int slash = resolved.FindReverse(unsigned('/'));
    // The dot must follow the last slash, so "a.png/b" (dot 1, slash 5) keeps the requested type.
    // In "ui/bg.PNG" the dot is at 5 and the three characters after it match.
    const bool png = dot > slash && resolved.SubString(dot + 1, resolved.Length() - dot - 1).CompareNoCase("png") == 0;
    out = png ? FileType::kTexture : requested;
    return vesk::Result::kOk;
}

}  // namespace CVesk
