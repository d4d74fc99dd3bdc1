#pragma once
// Voice lines linked to the trainer's exercise animations.
//
// A link file per animation (big-endian): N records of 16 bytes (beat mask
// u64, line id u32, 4 unused), then start beat u8, end beat u8 and the id of
// the announcing line u32. The files are found by name, loaded on demand
// (each into a block of its own, taken when it is read), and turned into the
// voice timeline of a prepared workout: announcements, count-downs, comments
// and one tip after the workout, keyed by workout milliseconds. Worker
// thread only.
//
// What the index keeps for its life (entries, names, the files read), with
// the lines the latest timeline copied and the timeline's entries, stays
// within kMaxKeptBytes and is taken only while the default heap keeps its
// reserve beside it: a file beyond that is refused and its step plays as
// one without a link; a line or entry beyond it is not placed.
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/core/String.h"
#include "sound/CSound_LinkNames.h"
#include "platform/os/OSTypes.h"
#include "workout/data/SectionInfo.h"

namespace CData {
class LocaInfo;
class WorkoutInfo;
}  // namespace CData

namespace CSound {

class CAnimationLinks {
public:
    static constexpr u32 kRecordBytes = 16;
    static constexpr u32 kTrailerBytes = 6;
    static constexpr u32 kNever = 0xFFFFFFFFu;
    // A twelfth of the console's default heap.
    static constexpr u64 kMaxKeptBytes = 2u * 1024 * 1024;
    // A copied line's map node and its share of the list's blocks.
    static constexpr u64 kLineOverheadBytes = 64;
    // A timeline entry's map node (key, line and the tree's links) with the
    // allocator's rounding.
    static constexpr u64 kTimelineEntryBytes = 64;
    // Candidates judged on one beat at most, in window order; those after
    // them are not judged on that beat. Link files hold a few dozen records,
    // so no real placement reaches it; a file of many records costs beats x
    // this, not beats x records.
    static constexpr u32 kMaxJudgedPerBeat = 256;

    struct SAnimLinksIndex {
        const char* pName = nullptr;  // in the name pool
        const u8* pRecords = nullptr;  // the file's bytes as read, owned by the index
        u32 numRecords = 0;
        u8 startBeat = 0;  // 1-based; 0: no exercise starts in the step
        u8 endBeat = 0;    // 1-based; 0: no exercise ends in the step
        u32 announceLineId = 0;
    };

    struct SExercise {
        u32 firstBeat = 0;
        u32 cycleBeats = 0;
        u32 lastBeat = 0;
        u32 announceLineId = 0;
    };

    // The lines are the index's own copies (below), kept until the next build;
    // they hold the voice and its timing, not the text.
    using Timeline = std::map<u32, const CData::SectionInfo*>;

    // Mounts "[PP]datafiles/animationLinks.dat" when it exists.
    explicit CAnimationLinks(const CData::LocaInfo* loca);
    ~CAnimationLinks();
    CAnimationLinks(const CAnimationLinks&) = delete;
    CAnimationLinks& operator=(const CAnimationLinks&) = delete;

    // Counts the link files (downloaded ones replace those of the same name),
    // takes the index and the name pool, and counts the records the files
    // hold: each file's records are loaded once. An index and names beyond
    // kMaxKeptBytes or the heap's room leave the index empty (no links).
    void InitAnimationLinksMemory();
    // The loaded entry of the animation, loading its file when needed; null
    // without a file, for a file under 6 bytes, or one that the index, the
    // records counted, kMaxKeptBytes or the default heap's room cannot take.
    // A name is found in O(log n) of the names met; one whose file is
    // missing, too short or refused for the index's room is remembered and
    // not looked for again (one refused for the heap's room is).
    SAnimLinksIndex* TryGetAnimationLink(const String& animation);
    // Rebuilds the voice timeline of the workout.
    void PrepareWorkoutLinks(const CData::WorkoutInfo& workout, unsigned spacingMs, float tempo, String& mood,
                             bool restarted);
    // The voice file of the latest entry at or before ms; the next start
    // moves to the first entry after ms.
    const char* TryGetWorkoutVoiceWav(unsigned ms);
    unsigned GetNextVoiceStart() const { return m_nextVoiceStart; }

    const Timeline& GetVoiceTimeline() const { return m_voiceTimeline; }
    u32 GetCapacity() const { return m_capacity; }
    u32 GetNumLoaded() const { return m_numLoaded; }
    // Bytes kept for the index's life: entries, names and the files read.
    u64 GetKeptBytes() const { return m_keptBytes; }
    // Bytes of the lines the last build copied (counted with the above).
    u64 GetLineBytes() const { return m_lineBytes; }
    // Bytes of the last build's timeline entries (counted with the above).
    u64 GetTimelineBytes() const { return m_timelineBytes; }
    // The candidates' masks the last build looked at while placing comments.
    u64 GetCandidatesExamined() const { return m_candidatesExamined; }
    // The candidates the last build judged (those whose mask had the beat).
    u64 GetCandidatesJudged() const { return m_candidatesJudged; }

    // The animation's name less its last two characters, "RRZ.LINK", upper case.
    static String LinkFileName(const String& animation);
    // (unsigned)(60000 x beat / tempo); 0 below 0, 0xFFFFFFFF at 2^32 and above.
    static u32 BeatMs(u32 beat, float tempo);

private:
    struct Candidate {
        u64 mask;
        const CData::SectionInfo* line;
    };
    // A link file's candidates and, over blocks of 64 of them, the union of
    // their beat masks (a segment tree, leaves from index `leaves`): a beat
    // reaches the candidates of its bit in O(log n) each, without looking at
    // the others.
    struct CandidateBits {
        std::vector<Candidate> candidates;
        std::vector<u64> tree;
        u32 leaves = 0;
        void Build();
        // f(i) for each i in [from, to), in order, whose mask meets `mask`,
        // while `budget` lasts (one a call); returns the masks looked at.
        template <class F>
        u32 ForEach(u32 from, u32 to, u64 mask, u32& budget, F&& f) const;
        // The first block in [from, to) of the node's span [lo, hi) whose
        // union meets `mask`, or `to`. Recurses as deep as the tree is high.
        u32 FirstBlock(u32 node, u32 lo, u32 hi, u32 from, u32 to, u64 mask) const;
    };

    void PlaceAnnouncementsAndCountDowns(const CData::WorkoutInfo& workout, float tempo, bool fitnessTest,
                                         std::vector<SExercise>& exercises, u32& beats);
    void PlaceComments(const CData::WorkoutInfo& workout, unsigned spacingMs, float tempo, bool restarted,
                       std::vector<SExercise>& exercises, u32 beats);
    void PlaceTip(const String& mood);
    void GatherCandidates(const SAnimLinksIndex& link, std::vector<Candidate>& out);
    // The last entry that will ever play (entries at 0xFFFFFFFF never do).
    Timeline::const_iterator LastPlayable() const;
    // Copies of localisation lines, taken under its lock: a language loaded
    // while the timeline is built or played may replace the lines' texts.
    // A line by id is copied once a build; null when there is none.
    // Each copy keeps the voice (not the text or name) and is counted,
    // with the index, within kMaxKeptBytes and the default heap's room; one
    // beyond them is not kept (null: not placed).
    const CData::SectionInfo* LineById(u32 id);
    const CData::SectionInfo* RndLine(const String& key);
    const CData::SectionInfo* KeepLine(CData::SectionInfo& line);
    // What kMaxKeptBytes leaves beside the index and this build's lines and entries.
    u64 ShareLeft() const;
    // Puts the line at ms, replacing the entry there; a new entry is counted
    // within kMaxKeptBytes and taken only with the default heap's room
    // beside it: false (not placed) beyond them.
    bool Place(u32 ms, const CData::SectionInfo* line);
    // Gives back the blocks of the loaded files, the names and the index.
    void ReleaseMemory();

    struct BlockFree {
        void operator()(void* block) const;
    };

    // TryAlloc blocks.
    std::unique_ptr<SAnimLinksIndex[], BlockFree> m_pIndex;
    std::unique_ptr<char[], BlockFree> m_pNamePool;
    // The names looked up so far: their entries, or no link file.
    CLinkNames m_names;
    u32 m_capacity = 0;
    const CData::LocaInfo* m_pLocaInfo;
    u32 m_usedRecords = 0;
    u32 m_usedNameBytes = 0;
    u32 m_numLoaded = 0;
    Timeline m_voiceTimeline;
    std::deque<CData::SectionInfo> m_lines;  // what the timeline points at
    std::unordered_map<u32, const CData::SectionInfo*> m_linesById;  // of m_lines
    u32 m_nextVoiceStart = kNever;
    String m_archivePath;
    // Records the listed files hold, each counted once, and the name pool's size.
    u32 m_recordCapacity = 0;
    u32 m_nameCapacity = 0;
    u64 m_keptBytes = 0;
    u64 m_lineBytes = 0;  // this build's copies of lines
    u64 m_timelineBytes = 0;  // this build's timeline entries
    bool m_entryRefusalLogged = false;
    bool m_lineRefusalLogged = false;
    u64 m_candidatesExamined = 0;
    u64 m_candidatesJudged = 0;
    bool m_sized = false;          // InitAnimationLinksMemory has run
    bool m_refusalLogged = false;  // one log line an index
    bool m_mounted = false;
};

}  // namespace CSound
