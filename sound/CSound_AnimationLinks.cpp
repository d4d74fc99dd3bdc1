#include "sound/CSound_AnimationLinks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/core/Random.h"
#include "base/files/DataFileSystem.h"
#include "base/files/FileSystem.h"
#include "base/files/FileUtil.h"
#include "base/files/StdFile.h"
#include "base/memory/MemoryAllocation.h"
#include "base/memory/ScratchArena.h"
#include "workout/data/LocaInfo.h"
#include "workout/data/SectionInfo.h"
#include "workout/data/AnimationInfo.h"
#include "workout/data/SequenceInfo.h"
#include "workout/data/WorkoutInfo.h"

namespace CSound {
namespace {

const char* const kArchivePath = "[PP]datafiles/animationLinks.dat";
// A body-part comment that only fits a restarted workout.
constexpr u32 kRestartOnlyBodypart = 0x8A0843DBu;

u32 Be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }
u64 Be64(const u8* p) { return u64(Be32(p)) << 32 | Be32(p + 4); }

// The file name of a listed path: what follows its last separator.
std::string LeafName(const String& path) {
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    return slash != nullptr ? std::string(slash + 1) : std::string(text);
}

// The last few values written, oldest overwritten first; clearing keeps
// the write position.
template <size_t N>
struct Ring {
    u32 values[N] = {};
    size_t next = 0;
    bool Contains(u32 v) const { return std::find(values, values + N, v) != values + N; }
    void Add(u32 v) {
        values[next] = v;
        next = (next + 1) % N;
    }
    void Clear() { std::fill(values, values + N, 0u); }
};

}  // namespace

CAnimationLinks::CAnimationLinks(const CData::LocaInfo* loca) : m_pLocaInfo(loca), m_archivePath(kArchivePath) {
    FileSystem* fs = FileSystem::Instance();
    const String decoded = fs->DecodePath(m_archivePath);
    if (fs->FileExists(decoded.c_str())) {
        m_mounted = DataFileSystem::Instance()->Open(decoded.c_str(), DataFileSystem::OPEN_MODE_FILE, 0, 0);
    }
}

CAnimationLinks::~CAnimationLinks() {
    // Only what this index mounted: another index may hold the archive now.
    if (m_mounted) DataFileSystem::Instance()->Close(FileSystem::Instance()->DecodePath(m_archivePath).c_str(), false);
    ReleaseMemory();
}

void CAnimationLinks::BlockFree::operator()(void* block) const { MemoryAllocation::Free(block, true); }

void CAnimationLinks::ReleaseMemory() {
    for (u32 i = 0; m_pIndex && i < m_numLoaded; ++i) {
        MemoryAllocation::Free(const_cast<u8*>(m_pIndex[i].pRecords), true);
    }
    m_names.Clear();
    m_pIndex.reset();
    m_pNamePool.reset();
    m_capacity = m_numLoaded = m_usedRecords = m_usedNameBytes = m_recordCapacity = m_nameCapacity = 0;
    m_keptBytes = 0;
}

String CAnimationLinks::LinkFileName(const String& animation) {
    String name = animation.SubString(0, animation.Length() - 2) + String("rrz.link");
    name.ToUpper();
    return name;
}

u32 CAnimationLinks::BeatMs(u32 beat, float tempo) {
    const double ms = 60000.0 * double(beat) / double(tempo);
    if (!(ms > 0.0)) return 0;
    if (ms >= 4294967296.0) return kNever;
    return u32(ms);
}

void CAnimationLinks::InitAnimationLinksMemory() {
    // The timeline points into the lines, not into the files: it stays.
    ReleaseMemory();
    m_sized = true;
    FileSystem* fs = FileSystem::Instance();
    u64 records = 0;
    u64 nameBytes = 0;
    u32 count = 0;
    std::set<std::string> downloaded;
    auto add = [&](const String& path) {
        const u32 length = fs->FileLength(path.c_str());
        if (length < kTrailerBytes) return;  // no link
        const std::string name = LeafName(path);
        records += (length - kTrailerBytes) / kRecordBytes;
        nameBytes += name.size() > 5 ? name.size() - 5 : 0;
        ++count;
    };
    const String dlc = fs->DecodePath("[DLC]/ANIMATIONLINKS");
    for (const String& path :
         FileUtil::EnumerateFiles(dlc.c_str(), "*", false, FileUtil::FILE_ENUMERATION_FILES, false)) {
        downloaded.insert(LeafName(path));
        add(path);
    }
    const String base = fs->DecodePath("[ANIM_LINKS]/");
    for (const String& path :
         FileUtil::EnumerateFiles(base.c_str(), "*", false, FileUtil::FILE_ENUMERATION_FILES, false)) {
        if (downloaded.count(LeafName(path)) == 0) add(path);
    }
    // The sizes come from the listing (an archive member states its own
    // length). The records are only counted here: a file's block is taken
    // when it is read. An index and names beyond the share, or that the heap
    // cannot spare beside its reserve, leave the index empty, as without
    // link files, instead of ending the program (a plain new, even a nothrow
    // one, would ask the out-of-memory handler, which ends it).
    const u64 indexBytes = u64(count) * sizeof(SAnimLinksIndex);
    // The name tree has a node for each entry from the start.
    const u64 kept = indexBytes + nameBytes + u64(count) * CLinkNames::kNodeBytes;
    if (count == 0 || kept > ShareLeft() || !ScratchArena::DefaultHeapHasRoom(kept)) {
        if (count != 0) {
            std::fprintf(stderr, "AnimationLinks: no room for the index of %u link files (%llu bytes); no links\n",
                         count, (unsigned long long)kept);
        }
        return;
    }
    m_pIndex.reset(static_cast<SAnimLinksIndex*>(MemoryAllocation::TryAlloc((unsigned long)indexBytes, 16)));
    m_pNamePool.reset(static_cast<char*>(MemoryAllocation::TryAlloc((unsigned long)(nameBytes ? nameBytes : 1), 16)));
    m_keptBytes = indexBytes + nameBytes;
    if (!m_pIndex || !m_pNamePool || !m_names.Reserve(count, m_keptBytes, kMaxKeptBytes - m_lineBytes)) {
        ReleaseMemory();
        return;
    }
    std::uninitialized_value_construct_n(m_pIndex.get(), count);
    m_capacity = count;
    m_recordCapacity = u32(std::min<u64>(records, 0xFFFFFFFFu));
    m_nameCapacity = u32(nameBytes);
}

CAnimationLinks::SAnimLinksIndex* CAnimationLinks::TryGetAnimationLink(const String& animation) {
    if (!m_pIndex) return nullptr;
    const u32 known = m_names.Find(animation.c_str());
    if (known == CLinkNames::kMissing) return nullptr;
    if (known != CLinkNames::kNone) return &m_pIndex[known];
    if (m_numLoaded >= m_capacity) return nullptr;
    // A missing file is looked for once: a miss walks the mounted archives'
    // directories. The names stay within the index's share; one the share
    // cannot take is looked for again.
    auto noLink = [&]() -> SAnimLinksIndex* {
        m_names.Add(animation.c_str(), CLinkNames::kMissing, true, m_keptBytes, m_keptBytes + ShareLeft());
        return nullptr;
    };

    FileSystem* fs = FileSystem::Instance();
    const String fileName = LinkFileName(animation);
    StdFile file;
    const File::FileAccessMode mode = File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY;
    if (!file.Open((fs->DecodePath("[DLC]/ANIMATIONLINKS") + "/" + fileName).c_str(), mode) &&
        !file.Open((fs->DecodePath("[ANIM_LINKS]") + "/" + fileName).c_str(), mode)) {
        return noLink();
    }
    const u64 length = file.Length();
    const u32 nameBytes = u32(animation.Length()) + 1;
    if (length < kTrailerBytes) return noLink();
    const u64 n = (length - kTrailerBytes) / kRecordBytes;
    // Files that changed since they were counted, or several names for one
    // file, must not write past the name pool or load more records than the
    // files were counted with.
    // What is used and kept only grows: such a refusal stands.
    if (n > m_recordCapacity - m_usedRecords || nameBytes > m_nameCapacity - m_usedNameBytes) return noLink();
    // A node for the name (those reserved with the index may have gone to
    // missing names), then the file, kept whole as read: its records, then
    // its trailer.
    if (!m_names.Reserve(1, m_keptBytes, m_keptBytes + ShareLeft())) return nullptr;
    // Beyond the share for good (the files read only grow), or for this
    // build's lines, or beyond the heap's room.
    const bool beyondShare = length > kMaxKeptBytes - m_keptBytes;
    if (beyondShare || length > ShareLeft() || !ScratchArena::DefaultHeapHasRoom(length)) {
        if (!m_refusalLogged) {
            std::fprintf(stderr, "AnimationLinks: no room for %s (%llu bytes, %llu kept); its steps play without it\n",
                         fileName.c_str(), (unsigned long long)length, (unsigned long long)m_keptBytes);
            m_refusalLogged = true;
        }
        return beyondShare ? noLink() : nullptr;
    }

    // One read for the whole file: the disc serves whole reads best.
    std::unique_ptr<u8[], BlockFree> bytes(static_cast<u8*>(MemoryAllocation::TryAlloc((unsigned long)length, 16)));
    if (!bytes || file.Read(bytes.get(), u32(length)) != length) return nullptr;
    file.Close();
    const u8* trailer = bytes.get() + length - kTrailerBytes;

    char* name = m_pNamePool.get() + m_usedNameBytes;
    std::memcpy(name, animation.c_str(), nameBytes);
    SAnimLinksIndex& entry = m_pIndex[m_numLoaded];
    entry.pName = name;
    entry.numRecords = u32(n);
    entry.startBeat = trailer[0];
    entry.endBeat = trailer[1];
    entry.announceLineId = Be32(trailer + 2);
    // Its node was reserved above: the name is always found again.
    m_names.Add(name, m_numLoaded, false, m_keptBytes, m_keptBytes + ShareLeft());
    entry.pRecords = bytes.release();
    m_usedNameBytes += nameBytes;
    m_usedRecords += u32(n);
    m_keptBytes += length;
    ++m_numLoaded;
    return &entry;
}

u64 CAnimationLinks::ShareLeft() const {
    const u64 used = m_keptBytes + m_lineBytes + m_timelineBytes;
    return used < kMaxKeptBytes ? kMaxKeptBytes - used : 0;
}

bool CAnimationLinks::Place(u32 ms, const CData::SectionInfo* line) {
    const auto at = m_voiceTimeline.lower_bound(ms);
    if (at != m_voiceTimeline.end() && at->first == ms) {
        at->second = line;
        return true;
    }
    if (kTimelineEntryBytes > ShareLeft() || !ScratchArena::DefaultHeapHasRoom(kTimelineEntryBytes)) {
        if (!m_entryRefusalLogged) {
            std::fprintf(stderr, "AnimationLinks: no room for timeline entry %zu; not placed\n",
                         m_voiceTimeline.size() + 1);
            m_entryRefusalLogged = true;
        }
        return false;
    }
    m_voiceTimeline.emplace_hint(at, ms, line);
    m_timelineBytes += kTimelineEntryBytes;
    return true;
}

const CData::SectionInfo* CAnimationLinks::KeepLine(CData::SectionInfo& line) {
    // The timeline plays voices: a line's text and name are not kept.
    line.text = String();
    line.name = String();
    const u64 bytes = sizeof(CData::SectionInfo) + u64(line.wav.Length()) + 1 + kLineOverheadBytes;
    if (bytes > ShareLeft() || !ScratchArena::DefaultHeapHasRoom(bytes)) {
        if (!m_lineRefusalLogged) {
            std::fprintf(stderr, "AnimationLinks: no room for line %u (%llu bytes of lines kept); not placed\n",
                         line.id, (unsigned long long)m_lineBytes);
            m_lineRefusalLogged = true;
        }
        return nullptr;
    }
    m_lineBytes += bytes;
    return &m_lines.emplace_back(std::move(line));
}

const CData::SectionInfo* CAnimationLinks::LineById(u32 id) {
    const auto known = m_linesById.find(id);
    if (known != m_linesById.end()) return known->second;
    CData::SectionInfo line;
    if (!m_pLocaInfo->CopySectionInfoById(id, line)) return nullptr;
    const CData::SectionInfo* kept = KeepLine(line);
    // A line refused for room is asked for again: the room may come back.
    if (kept != nullptr) m_linesById.emplace(id, kept);
    return kept;
}

const CData::SectionInfo* CAnimationLinks::RndLine(const String& key) {
    CData::SectionInfo line;
    if (!m_pLocaInfo->CopyRndSectionInfo(key, line)) return nullptr;
    return KeepLine(line);
}

CAnimationLinks::Timeline::const_iterator CAnimationLinks::LastPlayable() const {
    auto it = m_voiceTimeline.lower_bound(kNever);
    return it == m_voiceTimeline.begin() ? m_voiceTimeline.end() : std::prev(it);
}

void CAnimationLinks::PrepareWorkoutLinks(const CData::WorkoutInfo& workout, unsigned spacingMs, float tempo,
                                          String& mood, bool restarted) {
    const bool fitnessTest = workout.workoutID.StartsWith("ft_");
    m_voiceTimeline.clear();
    m_timelineBytes = 0;
    m_entryRefusalLogged = false;
    m_linesById.clear();
    m_lines.clear();
    m_lineBytes = 0;
    m_lineRefusalLogged = false;
    if (!m_sized) InitAnimationLinksMemory();
    // Without localisation data there is no line to lay down.
    if (m_pLocaInfo == nullptr) {
        m_nextVoiceStart = kNever;
        return;
    }
    std::vector<SExercise> exercises(1);
    u32 beats = 0;
    PlaceAnnouncementsAndCountDowns(workout, tempo, fitnessTest, exercises, beats);
    PlaceComments(workout, spacingMs, tempo, restarted, exercises, beats);
    PlaceTip(mood);
    m_nextVoiceStart = m_voiceTimeline.empty() ? kNever : m_voiceTimeline.begin()->first;
}

void CAnimationLinks::PlaceAnnouncementsAndCountDowns(const CData::WorkoutInfo& workout, float tempo,
                                                      bool fitnessTest, std::vector<SExercise>& exercises,
                                                      u32& p) {
    SExercise cur;
    u32 open = 0;  // beats of the step that left an exercise open
    for (unsigned long s = 0;; ++s) {
        const CData::SequenceInfo* sequence = workout.GetSequenceByIndex(s);
        if (sequence == nullptr) break;
        const bool cooldown = sequence->sequenceID.Find("cooldown", 3) >= 0;
        for (unsigned long a = 0;; ++a) {
            const CData::AnimationInfo* step = sequence->GetAnimationByIndex(a);
            if (step == nullptr) break;
            const SAnimLinksIndex* link = TryGetAnimationLink(step->animationName);
            const u32 startBeat = link != nullptr ? link->startBeat : 0;
            const u32 endBeat = link != nullptr ? link->endBeat : 0;
            const u32 announce = link != nullptr ? link->announceLineId : 0;
            if (open != 0) {
                cur.lastBeat = p + endBeat - 1;
                cur.cycleBeats = (cur.cycleBeats != 0 || endBeat != 0) ? cur.cycleBeats + endBeat : open;
                const CData::SectionInfo* line = LineById(cur.announceLineId);
                if (line != nullptr && !fitnessTest) {
                    // Between 12 and 4 beats ahead; at the previous exercise's
                    // end when that lies in this range.
                    const u32 last = exercises.back().lastBeat;
                    const u32 d = cur.firstBeat - last;
                    const u32 t = d < 4 ? cur.firstBeat - 4 : d > 12 ? cur.firstBeat - 12 : last;
                    Place(BeatMs(t, tempo), line);
                }
                if (!fitnessTest && !cooldown && cur.cycleBeats >= 4) {
                    const u32 n = std::min((cur.lastBeat - cur.firstBeat) / cur.cycleBeats, 4u);
                    for (u32 k = 1; k < n; ++k) {
                        if (Random::Int(2) != 0) continue;
                        const CData::SectionInfo* count =
                            RndLine(String("TalkTrainerCounterR") + String(int(k)));
                        // Ends on the beat it counts.
                        if (count != nullptr) {
                            Place(BeatMs(cur.lastBeat + 1 - k * cur.cycleBeats, tempo) - u32(count->wavLen),
                                  count);
                        }
                    }
                }
                exercises.push_back(cur);
                cur = SExercise();
            }
            const u32 stepBeats = u32(step->beats);
            if (startBeat != 0) {
                cur.firstBeat = p + startBeat - 1;
                cur.cycleBeats = stepBeats - startBeat + 1;
            } else if (cur.firstBeat == 0 && step->repetitions > 1) {
                cur.firstBeat = p;
                cur.cycleBeats = 0;
            }
            if (announce != 0) cur.announceLineId = announce;
            open = step->repetitions > 1 ? stepBeats % 256 : 0;
            p += u32(step->repetitions) * stepBeats;
        }
    }
}

void CAnimationLinks::GatherCandidates(const SAnimLinksIndex& link, std::vector<Candidate>& out) {
    out.clear();
    std::vector<Candidate> bound;
    for (u32 r = 0; r < link.numRecords; ++r) {
        const u8* record = link.pRecords + size_t(r) * kRecordBytes;
        const CData::SectionInfo* line = LineById(Be32(record + 8));
        if (line == nullptr) continue;
        (line->boundToNext ? bound : out).push_back(Candidate{Be64(record), line});
    }
    // Unbound lines first, by priority then length, both descending, equal
    // ones in record order; bound lines after them in record order. Sorted
    // once: a file of many records must not cost a search per record.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.line->priority > b.line->priority ||
               (a.line->priority == b.line->priority && u32(a.line->wavLen) > u32(b.line->wavLen));
    });
    out.insert(out.end(), bound.begin(), bound.end());
}

void CAnimationLinks::CandidateBits::Build() {
    const u32 blocks = u32((candidates.size() + 63) / 64);
    leaves = 1;
    while (leaves < blocks) leaves *= 2;
    tree.assign(size_t(leaves) * 2, 0);
    for (size_t i = 0; i < candidates.size(); ++i) tree[leaves + i / 64] |= candidates[i].mask;
    for (u32 node = leaves - 1; node >= 1; --node) tree[node] = tree[2 * node] | tree[2 * node + 1];
}

u32 CAnimationLinks::CandidateBits::FirstBlock(u32 node, u32 lo, u32 hi, u32 from, u32 to, u64 mask) const {
    if (hi <= from || to <= lo || (tree[node] & mask) == 0) return to;
    if (hi - lo == 1) return lo;
    const u32 mid = lo + (hi - lo) / 2;
    const u32 left = FirstBlock(2 * node, lo, mid, from, to, mask);
    return left != to ? left : FirstBlock(2 * node + 1, mid, hi, from, to, mask);
}

template <class F>
u32 CAnimationLinks::CandidateBits::ForEach(u32 from, u32 to, u64 mask, u32& budget, F&& f) const {
    u32 looked = 0;
    const u32 lastBlock = to == 0 ? 0 : (to - 1) / 64 + 1;
    for (u32 i = from; i < to && budget != 0;) {
        if ((tree[leaves + i / 64] & mask) == 0) {
            const u32 block = FirstBlock(1, 0, leaves, i / 64 + 1, lastBlock, mask);
            if (block == lastBlock) break;
            i = block * 64;
        }
        const u32 end = std::min(to, (i / 64 + 1) * 64);
        for (; i < end && budget != 0; ++i) {
            ++looked;
            if ((candidates[i].mask & mask) != 0) {
                --budget;
                f(i);
            }
        }
    }
    return looked;
}

void CAnimationLinks::PlaceComments(const CData::WorkoutInfo& workout, unsigned spacingMs, float tempo,
                                    bool restarted, std::vector<SExercise>& exercises, u32 p) {
    // The latest fixed line (announcement or count-down) still ahead.
    u32 fixedKey = 0;
    u32 fixedEnd = 0;
    auto fixed = LastPlayable();
    if (fixed != m_voiceTimeline.end()) {
        fixedKey = fixed->first;
        fixedEnd = fixedKey + u32(fixed->second->wavLen);
    }
    u32 limit = kNever;  // start of the next line placed
    u32 gap = 0;
    Ring<10> bodyparts;
    Ring<20> recentIds;
    Ring<3> boundIds;
    u32 remaining = 0;
    u32 span = 1;
    m_candidatesExamined = 0;
    m_candidatesJudged = 0;
    // The candidates of each link file, gathered once a build: steps of one
    // animation share them.
    std::vector<u32> slotOf(m_numLoaded, kNever);
    std::vector<CandidateBits> gathered;

    std::vector<const CData::SequenceInfo*> sequences;
    for (unsigned long s = 0; const CData::SequenceInfo* q = workout.GetSequenceByIndex(s); ++s) sequences.push_back(q);
    for (auto seq = sequences.rbegin(); seq != sequences.rend(); ++seq) {
        std::vector<const CData::AnimationInfo*> steps;
        for (unsigned long a = 0; const CData::AnimationInfo* st = (*seq)->GetAnimationByIndex(a); ++a) {
            steps.push_back(st);
        }
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            const CData::AnimationInfo& step = **it;
            const SAnimLinksIndex* link = TryGetAnimationLink(step.animationName);
            const u32 entry = link != nullptr ? u32(link - m_pIndex.get()) : kNever;
            if (link != nullptr && step.repetitions > 0 && step.beats > 0 && entry < slotOf.size() &&
                slotOf[entry] == kNever) {
                // The gathering's lists and its sort's buffer, beside the heap's reserve.
                if (ScratchArena::DefaultHeapHasRoom(u64(link->numRecords) * 3 * sizeof(Candidate) + 4096)) {
                    slotOf[entry] = u32(gathered.size());
                    GatherCandidates(*link, gathered.emplace_back().candidates);
                    gathered.back().Build();
                }
            }
            if (link == nullptr || step.repetitions <= 0 || step.beats <= 0 || entry >= slotOf.size() ||
                slotOf[entry] == kNever) {
                p -= u32(step.repetitions) * u32(step.beats);
                continue;
            }
            const CandidateBits& bits = gathered[slotOf[entry]];
            const std::vector<Candidate>& candidates = bits.candidates;
            const u32 n = u32(candidates.size());
            u32 window = remaining != 0 ? (n + 5) / 6 : n;
            float scale = float(n - window + 1) / float(span);
            recentIds.Clear();
            for (int rep = step.repetitions - 1; rep >= 0; --rep) {
                for (int b = step.beats - 1; b >= 0; --b) {
                    // Records cover beats 0-63 of a repetition; later beats get no comment.
                    const u64 mask = b < 64 ? u64(1) << b : 0;
                    --p;
                    if (!exercises.empty() && p == exercises.back().lastBeat) {
                        const u32 first = exercises.back().firstBeat;
                        exercises.pop_back();
                        // An exercise whose start lies after its end (a start
                        // beat past its step) covers no beats: no window.
                        if (first <= p) {
                            remaining = p - first;
                            span = remaining + 1;
                            window = (n + 5) / 6;
                            scale = float(n - window + 1) / float(span);
                            bodyparts.Clear();
                        }
                    }
                    const u32 r = u32(Random::Int(int(window)));
                    // Below n - window + 1 for every exercise; kept within
                    // the candidates should the single-precision product round up.
                    const float at = scale * float(remaining);
                    const u32 base = at > 0.0f ? (at < float(n) ? u32(at) : n) : 0;
                    auto place = [&](u32 i) {
                        const Candidate& c = candidates[i];
                        const CData::SectionInfo& line = *c.line;
                        const u32 key = BeatMs(p, tempo) - u32(line.offsetMs);
                        // It must end, with the gap chosen after it, before the next line.
                        if (key + gap + u32(line.wavLen) > limit) return;
                        if (key < fixedKey) {
                            limit = fixedKey;
                            auto before = m_voiceTimeline.find(fixedKey);
                            if (before != m_voiceTimeline.begin() && before != m_voiceTimeline.end()) {
                                --before;
                                fixedKey = before->first;
                                fixedEnd = fixedKey + u32(before->second->wavLen);
                            } else {
                                fixedKey = 0;
                                fixedEnd = 0;
                            }
                            return;
                        }
                        if (key < fixedEnd) return;
                        const u32 hash = u32(line.bodypartHash);
                        if (hash != 0) {
                            if (hash == kRestartOnlyBodypart && !restarted) return;
                            if (bodyparts.Contains(hash)) return;
                            bodyparts.Add(hash);
                        }
                        if (line.boundToNext && i != 0) {
                            if (boundIds.Contains(line.id)) return;
                            boundIds.Add(line.id);
                            gap = spacingMs >> 3;
                        } else {
                            if (recentIds.Contains(line.id)) return;
                            recentIds.Add(line.id);
                            gap = u32(Random::Int(int(spacingMs / 4), int(spacingMs + 1))) + 100;
                        }
                        if (!Place(key, &line)) return;
                        limit = key;
                    };
                    // The window from base + r round to base + r - 1, past
                    // the candidates skipped; only those whose mask has the
                    // beat are judged (none past beat 63), and no more than
                    // kMaxJudgedPerBeat of them: a beat costs at most that
                    // many judgements and the blocks of 64 masks they lie in.
                    if (mask != 0 && window != 0) {
                        const u32 end = std::min(base + window, n);
                        const u32 turn = std::min(base + r, end);
                        u32 budget = kMaxJudgedPerBeat;
                        m_candidatesExamined += bits.ForEach(turn, end, mask, budget, place);
                        m_candidatesExamined += bits.ForEach(std::min(base, n), turn, mask, budget, place);
                        m_candidatesJudged += kMaxJudgedPerBeat - budget;
                    }
                    if (remaining != 0 && --remaining == 0) {
                        span = 1;
                        scale = 0.0f;
                        window = n;
                    }
                }
            }
        }
    }
}

void CAnimationLinks::PlaceTip(const String& mood) {
    const CData::SectionInfo* tip = Random::Int(2) != 0 ? RndLine(String("TalkTrainerTipsAfterWorkout_") + mood)
                                                        : RndLine("TalkTrainerTipsAfterWorkout");
    const auto last = LastPlayable();
    if (tip != nullptr && last != m_voiceTimeline.end()) {
        Place(last->first + u32(last->second->wavLen) + 300, tip);
    }
}

const char* CAnimationLinks::TryGetWorkoutVoiceWav(unsigned ms) {
    const auto next = m_voiceTimeline.upper_bound(ms);
    m_nextVoiceStart = next == m_voiceTimeline.end() ? kNever : next->first;
    if (next == m_voiceTimeline.begin()) return nullptr;
    return std::prev(next)->second->wav.c_str();
}

}  // namespace CSound
