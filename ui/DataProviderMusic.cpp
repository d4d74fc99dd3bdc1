/*
 * Answers with either the current song or a summary of each playlist, chosen by the number of
 * parameters alone. The shorter Request overloads pass an empty parameter array and so get the
 * playlists. Nothing is cached: GetLength and the playlist answer each fetch the whole list from
 * the sound system anew.
 */
#include "ui/DataProviderMusic.h"

#include <vector>

#include "sound/Main.h"
#include "ui/DataProviderIO.h"

std::int32_t DataProviderMusic::GetLength() {
    std::vector<CSound::SPublicPlaylist> playlists;
    CSound::Main::PlaylistGetAll(playlists);
    // Compared as size_t before narrowing, so a huge list reports INT32_MAX instead of wrapping to
    // a negative length.
    return playlists.size() > size_t(INT32_MAX) ? INT32_MAX : std::int32_t(playlists.size());
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index) {
    return Request(index, 1, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index, unsigned long count) {
    return Request(index, count, DataProviderIO::EmptyParams(GetPlayer()));
}

vesk::DataProvider::DataResult DataProviderMusic::Request(unsigned long index, unsigned long count,
                                                          const vesk::ASArray& params) {
    (void)index;
    (void)count;
    vesk::Player* player = GetPlayer();
    vesk::ASArray data(player);
    // Exactly one: two or more parameters fall through to the playlists, as none does.
    if (DataProviderIO::Count(params) == 1) {
        String artist, title;
        CSound::Main::PlaylistGetCurrentSong(artist, title);
        vesk::ASObject song(player);
        DataProviderIO::SetString(song, "Artist", artist);
        DataProviderIO::SetString(song, "Title", title);
        data.Push(song);
        return DataProviderIO::Data(data);
    }
    std::vector<CSound::SPublicPlaylist> playlists;
    CSound::Main::PlaylistGetAll(playlists);
    for (const CSound::SPublicPlaylist& playlist : playlists) {
        // The two counts are independent. Three songs, two analyzed and one of those usable, give
        // AnalyzedSongs 2, TotalSongs 3 and UsableSongs 1.
        int analyzed = 0, usable = 0;
        for (const CSound::SPublicSong& song : playlist.songs) {
            if (song.analyzed) ++analyzed;
            if (song.usable) ++usable;
        }
        vesk::ASObject object(player);
        DataProviderIO::SetString(object, "PlaylistName", playlist.name);  // null reads ""
        DataProviderIO::SetNumber(object, "AnalyzedSongs", analyzed);
        DataProviderIO::SetNumber(object, "TotalSongs", double(playlist.songs.size()));
        DataProviderIO::SetNumber(object, "UsableSongs", usable);
        data.Push(object);
    }
    return DataProviderIO::Data(data);
}
