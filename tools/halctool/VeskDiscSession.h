#pragma once
// What `vesk run --disc` brings up for the game's data providers, in the
// order start-up does: the disc root with the catalogue, goals and lists, the
// profile storage on a flash folder (the given one, else a temporary one
// removed at the end), the newest saved slot, the statistics and news, the
// localisation, the UI host with the data-provider manager. Sound stays off:
// the sound system is not created, so every sound call is silent (no
// playlists, no fitness-test timing). The clock is the virtual one.
#include <filesystem>
#include <memory>

namespace halctool {

class ProfileSession;

class VeskDiscSession {
public:
    VeskDiscSession();
    ~VeskDiscSession();
    VeskDiscSession(const VeskDiscSession&) = delete;
    VeskDiscSession& operator=(const VeskDiscSession&) = delete;

    // The steps before the UI host; false after a one-line message (no
    // folder, a flash folder that fails its check, a bad date).
    bool Open(const char* disc, const char* nand, const char* today);
    // The UI host, once the middleware runs with the tool's hooks (its own
    // hooks and factory are then refused, so the tool's stay).
    void StartHost();
    // One step: the clock by interval microseconds, then the profile's Update.
    void Step(unsigned long long interval);
    // Steps the profile until no save is left; false after a one-line
    // message when the storage refused or failed one.
    bool FinishSaves();
    // The UI host goes (before the middleware stops).
    void StopHost();

private:
    std::unique_ptr<ProfileSession> m_session;
    std::filesystem::path m_temporary;  // empty unless made here
    bool m_host = false;
};

}  // namespace halctool
