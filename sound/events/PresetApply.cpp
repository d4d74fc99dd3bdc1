/*
 * Turns the property lines of a preset text into calls on a sample or on the driver, and puts a
 * sample back to its defaults. A preset_reader cuts the text into lines, and the apply functions
 * match each line's name in a chain of tests. Values that one setter takes together are first read
 * from the target, replaced as their lines come, and written back once after the last line; the
 * others are set as soon as their line is met. Removing a sound preset needs only the text's first
 * line, whose value carries a mask of the settings to undo.
 */
#include "sound/events/PresetApply.h"

#include <cstring>

#include "platform/sonder/SonderText.h"
#include "sound/events/EventNumbers.h"
#include "sound/events/SoundBank.h"

namespace {

// Size of a value's copy, so at most 255 characters of a value are kept.
constexpr u32 ValueMax = 256;
constexpr u32 FilterNameMax = 64;  // 63 characters and the terminator

// One property line, its value copied and NUL-ended so numbers never read
// past it.
struct preset_line {
    // Points into the preset text and is not NUL-ended; every use must go by nameLength.
    const char* name;
    s32 nameLength;
    char value[ValueMax];
    bool terminating;
};

// Holds no copy of the text: P moves past each line read and End is the text's NUL, so the text
// must outlive the reader and the names it hands out.
struct preset_reader {
    const char* P;
    const char* End;
    // False when the text has run out: that ends the preset like a terminating line.
    bool Next(preset_line& line) {
        SoundBankLine raw{};
        if (!SoundBankReadLine(P, End, raw)) return false;
        line.name = raw.name;
        line.nameLength = raw.nameLength;
        // A value of 300 characters is cut to 255 and ended at value[255]; one of 5 is copied
        // whole and ended at value[5].
        const u32 n = u32(raw.valueLength) < ValueMax - 1 ? u32(raw.valueLength) : ValueMax - 1;
        std::memcpy(line.value, raw.value, n);
        line.value[n] = 0;
        line.terminating = raw.nameLength == 0 && raw.valueLength == 0;
        return true;
    }
};

// Matches the whole name, case included. The lengths are compared first, so memcmp stays inside
// the unterminated name.
bool Is(const preset_line& l, const char* name) {
    const size_t n = std::strlen(name);
    return size_t(l.nameLength) == n && std::memcmp(l.name, name, n) == 0;
}

// The length test guards memcmp against short names, and it also refuses a bare "Filter", which
// has no room for a slot number.
bool IsFilterLine(const preset_line& l) { return l.nameLength > 6 && std::memcmp(l.name, "Filter", 6) == 0; }

// The name's characters from index at on, as a NUL-ended copy.
void NameTail(const preset_line& l, s32 at, char* out, u32 size) {
    const s32 n = l.nameLength > at ? l.nameLength - at : 0;
    // A tail too long for out is cut to size - 1 characters; an index at or past the name's end
    // gives an empty string.
    const u32 copy = u32(n) < size - 1 ? u32(n) : size - 1;
    std::memcpy(out, l.name + (n ? at : 0), copy);
    out[copy] = 0;
}

// Moves p past the number it read, so that calls can follow each other along a value such as "1.0,
// 2.0".
f32 Float(const char*& p) {
    s32 used = 0;
    const f32 v = atof_with_len(p, &used);
    p += used;
    return v;
}

// Passes over up to two characters without testing them, never past the end.
void SkipTwo(const char*& p) {
    for (int i = 0; i < 2 && *p; ++i) ++p;
}

// Moves p only on a match, case included; on a mismatch p stays where it was.
bool Expect(const char*& p, const char* text) {
    const size_t n = std::strlen(text);
    if (std::strncmp(p, text, n) != 0) return false;
    p += n;
    return true;
}

// The words are compared by prefix with case ignored, and other text is read as a number, so
// "True" and "1" both give 1.
s32 Flag(const char* v) {
    if (SDR_strnicmp(v, "true", 4) == 0) return 1;
    if (SDR_strnicmp(v, "false", 5) == 0) return 0;
    return atoi_with_len(v, 0, nullptr);
}

// Working copy of the settings that are written as groups. Direction and magnitude are not read
// from the sample: a preset that gives only one of the two velocity lines gets 0, 0, 0 or 1 for
// the other.
struct collected {
    f32 dry, wet;
    f32 volume, leftRight, frontBack, center, lfe;
    f32 face[3], up[3];
    f32 inner, outer, outerVolume;
    f32 maximum, minimum;
    s32 autoWet;
    f32 speakers[SDR_SPEAKERS];
    f32 levels[64];
    f32 direction[3] = {0, 0, 0};
    f32 magnitude = 1.0f;
};

// Lists the speakers in order, so the factor for speaker n sits at speakers[n].
s32 SpeakerIndexes[SDR_SPEAKERS] = {0, 1, 2, 3, 4, 5, 6, 7};
s32 MatrixFirst[64], MatrixSecond[64];
// The initialiser fills both index arrays during static initialisation. Entry k stands for the
// pair k % 8 and k / 8, so k = 19 gives 3 and 2; every level array passed along with them must use
// the same order.
const bool MatrixReady = [] {
    for (s32 k = 0; k < 64; ++k) {
        MatrixFirst[k] = k % 8;
        MatrixSecond[k] = k / 8;
    }
    return true;
}();

// One bit for each setter that waits until the lines are read. A group whose bit stays clear is
// not written at all.
enum group : u32 {
    GroupReverb = 1,
    Group51 = 2,
    GroupVelocity = 4,
    GroupOrientation = 8,
    GroupCone = 16,
    GroupDistances = 32,
    GroupSpeakers = 64,
    GroupMatrix = 128,
};

}  // namespace

// Gives 1 once the whole text is applied and 0 for null arguments or a line it refuses. Returning
// early skips the group setters at the end, while settings made directly in the loop stay made.
s32 SDR_apply_raw_sound_preset(HSAMPLE sample, const char* presetText) {
    if (sample == nullptr || presetText == nullptr) return 0;
    (void)MatrixReady;
    preset_reader r{presetText, presetText + std::strlen(presetText)};
    preset_line line{};
    // The result need not be tested: on an empty text this read and the next both fail, the loop
    // is skipped, and the call does no more than clear the eight processor stages.
    r.Next(line);  // the first line names the preset

    collected c{};
    // Start from the sample's present values, because each setter takes its whole group: a lone
    // "Volume" line must hand back the two pans and the center and LFE volumes as they were.
    SDR_sample_reverb_levels(sample, &c.dry, &c.wet);
    SDR_sample_51_volume_pan(sample, &c.volume, &c.leftRight, &c.frontBack, &c.center, &c.lfe);
    SDR_sample_3D_orientation(sample, &c.face[0], &c.face[1], &c.face[2], &c.up[0], &c.up[1], &c.up[2]);
    SDR_sample_3D_cone(sample, &c.inner, &c.outer, &c.outerVolume);
    SDR_sample_3D_distances(sample, &c.maximum, &c.minimum, &c.autoWet);
    SDR_sample_speaker_scale_factors(sample, SpeakerIndexes, c.speakers, SDR_SPEAKERS);
    SDR_sample_channel_levels(sample, MatrixFirst, MatrixSecond, c.levels, 64);
    u32 groups = 0;
    // Until a "Spatialization type" line sets this, the 3D and matrix lines match nothing, so that
    // line has to come before them in the text.
    s32 spatial = -1;
    bool named[8] = {};

    bool pending = r.Next(line);
    while (pending && !line.terminating) {
        const char* v = line.value;
        if (IsFilterLine(line)) {
            char slotText[16];
            // Index 7 passes over "Filter" and the character after it: "Filter 2" leaves "2",
            // which is slot 2 and processor stage 3, since stages count from 1.
            NameTail(line, 7, slotText, sizeof slotText);
            const s32 slot = atoi_with_len(slotText, 0, nullptr);
            const bool usable = slot >= 0 && slot <= 7;  // other slots are ignored
            HPROVIDER provider = PRB_NO_PROVIDER;
            if (usable) {
                // A name of 64 characters or more is treated like a filter that is not installed,
                // and either one ends the whole preset.
                if (std::strlen(v) >= FilterNameMax || !SDR_find_filter(v, &provider)) {
                    SDR_set_error("Sound Preset Error - Specified Filter Not Installed.");
                    return 0;
                }
                // The stage is set only when its provider differs from the one it already has.
                if (SDR_sample_processor(sample, slot + 1) != provider) SDR_set_sample_processor(sample, slot + 1, provider);
                named[slot] = true;
            }
            // The filter's own properties run to the terminating line or the next filter.
            pending = r.Next(line);
            while (pending && !line.terminating && !IsFilterLine(line)) {
                // Properties of an ignored slot are still read, so that they are not taken for
                // properties of the sample.
                if (usable) {
                    char property[ValueMax];
                    NameTail(line, 0, property, sizeof property);
                    const char* p = line.value;
                    const f32 value = Float(p);
                    SDR_sample_stage_property(sample, slot + 1, property, -1, nullptr, &value, nullptr);
                }
                pending = r.Next(line);
            }
            // The inner loop has already read the line to look at next; going on to the read at
            // the bottom would lose it.
            continue;
        }
        const char* p = v;
        if (Is(line, "Reverb wet level")) {
            c.wet = Float(p), groups |= GroupReverb;
        } else if (Is(line, "Reverb dry level")) {
            c.dry = Float(p), groups |= GroupReverb;
        } else if (Is(line, "Built-in LPF cutoff")) {
            SDR_set_sample_low_pass_cut_off(sample, -1, Float(p));
        } else if (Is(line, "Occlusion")) {
            SDR_set_sample_occlusion(sample, Float(p));
        } else if (Is(line, "Exclusion")) {
            SDR_set_sample_exclusion(sample, Float(p));
        } else if (Is(line, "Obstruction")) {
            SDR_set_sample_obstruction(sample, Float(p));
        } else if (Is(line, "Playback rate scale factor")) {
            SDR_set_sample_playback_rate_factor(sample, Float(p));
        } else if (Is(line, "Volume")) {
            c.volume = Float(p), groups |= Group51;
        } else if (Is(line, "Left-right pan")) {
            c.leftRight = Float(p), groups |= Group51;
        } else if (Is(line, "Front-back pan")) {
            c.frontBack = Float(p), groups |= Group51;
        } else if (Is(line, "Center volume")) {
            c.center = Float(p), groups |= Group51;
        } else if (Is(line, "LFE volume")) {
            c.lfe = Float(p), groups |= Group51;
        } else if (line.nameLength >= 2 && line.name[0] == 'S' && line.name[1] == ' ') {
            char index[16];
            NameTail(line, 2, index, sizeof index);
            const s32 n = atoi_with_len(index, 0, nullptr);
            const f32 value = Float(p);
            // An index out of range drops the value but still marks the group, which then writes
            // back the factors it holds.
            if (n >= 0 && n < SDR_SPEAKERS) c.speakers[n] = value;
            groups |= GroupSpeakers;
        } else if (Is(line, "Spatialization type")) {
            spatial = atoi_with_len(v, 0, nullptr);
            SDR_set_sample_is_3D(sample, spatial == 1);
            if (spatial == 0) SDR_set_sample_channel_levels(sample, nullptr, nullptr, nullptr, 0);
        } else if (spatial == 1 && Is(line, "3D position")) {
            // x and y are read into variables first: each Float moves p, and C++ does not fix the
            // order in which a call's arguments are evaluated.
            const f32 x = Float(p);
            SkipTwo(p);
            const f32 y = Float(p);
            SkipTwo(p);
            SDR_set_sample_3D_position(sample, x, y, Float(p));
        } else if (spatial == 1 && Is(line, "3D normalized velocity")) {
            c.direction[0] = Float(p);
            SkipTwo(p);
            c.direction[1] = Float(p);
            SkipTwo(p);
            c.direction[2] = Float(p);
            groups |= GroupVelocity;
        } else if (spatial == 1 && Is(line, "3D velocity magnitude")) {
            c.magnitude = Float(p), groups |= GroupVelocity;
        } else if (spatial == 1 && Is(line, "3D cone inner angle")) {
            c.inner = Float(p), groups |= GroupCone;
        } else if (spatial == 1 && Is(line, "3D cone outer angle")) {
            c.outer = Float(p), groups |= GroupCone;
        } else if (spatial == 1 && Is(line, "3D cone outer volume")) {
            c.outerVolume = Float(p), groups |= GroupCone;
        } else if (spatial == 1 && Is(line, "3D minimum distance")) {
            c.minimum = Float(p), groups |= GroupDistances;
        } else if (spatial == 1 && Is(line, "3D maximum distance")) {
            c.maximum = Float(p), groups |= GroupDistances;
        } else if (spatial == 1 && Is(line, "3D wet reverb attenuation")) {
            c.autoWet = Flag(v), groups |= GroupDistances;
        } else if (spatial == 1 && Is(line, "3D orientation")) {
            // The form is "0, 0, 1:0, 1, 0", here facing 0, 0, 1 with up 0, 1, 0. Unlike the
            // position line its separators must match exactly, and the locals reach c only once
            // all of them have.
            f32 f[3], u[3];
            f[0] = Float(p);
            bool ok = Expect(p, ", ");
            if (ok) f[1] = Float(p), ok = Expect(p, ", ");
            if (ok) f[2] = Float(p), ok = Expect(p, ":");
            if (ok) u[0] = Float(p), ok = Expect(p, ", ");
            if (ok) u[1] = Float(p), ok = Expect(p, ", ");
            if (!ok) {
                SDR_set_error("Sound Preset Parse Error - Orientation");
                return 0;
            }
            u[2] = Float(p);
            std::memcpy(c.face, f, sizeof f);
            std::memcpy(c.up, u, sizeof u);
            groups |= GroupOrientation;
        } else if (spatial == 2 && line.nameLength >= 2 && line.name[0] == 'C' && line.name[1] == ' ') {
            char pair[32];
            NameTail(line, 2, pair, sizeof pair);
            s32 used = 0;
            const s32 i = atoi_with_len(pair, 0, &used);
            // For "C 3,2" the pair is "3,2": i is 3, used is 1, pair[1] is the comma and j is read
            // from pair + 2.
            if (pair[used] != ',') {
                SDR_set_error("Sound Preset Parse Error - Channel Matrix");
                return 0;
            }
            const s32 j = atoi_with_len(pair + used + 1, 0, nullptr);
            const f32 value = Float(p);
            // Level 3,2 goes to index 3 + 8 * 2 = 19, the entry where MatrixFirst holds 3 and
            // MatrixSecond holds 2.
            if (i >= 0 && i < 8 && j >= 0 && j < 8) c.levels[i + 8 * j] = value;
            groups |= GroupMatrix;
        }
        pending = r.Next(line);
    }

    if (groups & GroupReverb) SDR_set_sample_reverb_levels(sample, c.dry, c.wet);
    if (groups & Group51) SDR_set_sample_51_volume_pan(sample, c.volume, c.leftRight, c.frontBack, c.center, c.lfe);
    if (groups & GroupVelocity) {
        SDR_set_sample_3D_velocity(sample, c.direction[0], c.direction[1], c.direction[2], c.magnitude);
    }
    if (groups & GroupOrientation) {
        SDR_set_sample_3D_orientation(sample, c.face[0], c.face[1], c.face[2], c.up[0], c.up[1], c.up[2]);
    }
    if (groups & GroupCone) SDR_set_sample_3D_cone(sample, c.inner, c.outer, c.outerVolume);
    if (groups & GroupDistances) SDR_set_sample_3D_distances(sample, c.maximum, c.minimum, c.autoWet);
    if (groups & GroupSpeakers) SDR_set_sample_speaker_scale_factors(sample, SpeakerIndexes, c.speakers, SDR_SPEAKERS);
    if (groups & GroupMatrix) SDR_set_sample_channel_levels(sample, MatrixFirst, MatrixSecond, c.levels, 64);
    // Slots the preset did not name are emptied, so a filter set earlier does not carry over into
    // this preset.
    for (s32 slot = 0; slot < 8; ++slot) {
        if (!named[slot]) SDR_set_sample_processor(sample, slot + 1, PRB_NO_PROVIDER);
    }
    return 1;
}

// Takes the same text as the apply call but reads only its first line, and sets fixed defaults;
// the values the sample had before the preset are not kept anywhere.
s32 SDR_unapply_raw_sound_preset(HSAMPLE sample, const char* presetText) {
    if (sample == nullptr || presetText == nullptr) return 0;
    preset_reader r{presetText, presetText + std::strlen(presetText)};
    preset_line line{};
    u32 mask = 0;
    // The mask is read from the third character of the value on; a shorter value leaves it 0. A
    // mask of 0x41, for example, resets the reverb levels (0x40) and then the spatialization
    // (0x1).
    if (r.Next(line) && std::strlen(line.value) >= 2) mask = u32(atoi_with_len(line.value + 2, 1, nullptr));
    if (mask & 0x40) SDR_set_sample_reverb_levels(sample, 1.0f, 0.0f);
    if (mask & 0x80) SDR_set_sample_low_pass_cut_off(sample, -1, 1.0f);
    if (mask & 0x100) SDR_set_sample_occlusion(sample, 0.0f);
    if (mask & 0x200) SDR_set_sample_exclusion(sample, 0.0f);
    if (mask & 0x400) SDR_set_sample_obstruction(sample, 0.0f);
    if (mask & 0x800) SDR_set_sample_playback_rate_factor(sample, 1.0f);
    if (mask & 0x1000) SDR_set_sample_51_volume_pan(sample, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    if (mask & 0x20) SDR_set_sample_3D_velocity(sample, 1.0f, 0.0f, 0.0f, 0.0f);
    if (mask & 0x2) SDR_set_sample_3D_position(sample, 0.0f, 0.0f, 0.0f);
    if (mask & 0x10) SDR_set_sample_3D_orientation(sample, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    if (mask & 0x8) SDR_set_sample_3D_distances(sample, 200.0f, 0.0f, 1);
    if (mask & 0x4) SDR_set_sample_3D_cone(sample, 360.0f, 360.0f, 1.0f);
    if (mask & 0x80000) {
        const f32 ones[SDR_SPEAKERS] = {1, 1, 1, 1, 1, 1, 1, 1};
        SDR_set_sample_speaker_scale_factors(sample, SpeakerIndexes, ones, SDR_SPEAKERS);
    }
    if (mask & 0x40000) {
        f32 identity[64];
        // Level 1 goes where both indexes agree, k = 0, 9, 18 and so on up to 63, and 0 to the
        // other entries.
        for (s32 k = 0; k < 64; ++k) identity[k] = MatrixFirst[k] == MatrixSecond[k] ? 1.0f : 0.0f;
        SDR_set_sample_channel_levels(sample, MatrixFirst, MatrixSecond, identity, 64);
    }
    // Runs after the matrix step, so when both bits are set the call with null arrays is the last
    // one made.
    if (mask & 0x1) {
        SDR_set_sample_is_3D(sample, 0);
        SDR_set_sample_channel_levels(sample, nullptr, nullptr, nullptr, 0);
    }
    // Does not depend on the mask: all eight stages are emptied even when it is 0.
    for (s32 stage = 1; stage <= 8; ++stage) SDR_set_sample_processor(sample, stage, PRB_NO_PROVIDER);
    return 1;
}

// Works like the sound preset but on the driver, and refuses nothing except null arguments: lines
// with unknown names are passed over.
s32 SDR_apply_raw_environment_preset(HDIGDRIVER driver, const char* environmentText) {
    if (driver == nullptr || environmentText == nullptr) return 0;
    preset_reader r{environmentText, environmentText + std::strlen(environmentText)};
    preset_line line{};
    r.Next(line);
    f32 dry, wet, time, predelay, damping;
    // The five reverb values are read up front because one flag covers both setters below: a
    // preset with only "Reverb time" writes back the other four as read here.
    SDR_digital_master_reverb_levels(driver, &dry, &wet);
    SDR_digital_master_reverb(driver, &time, &predelay, &damping);
    bool reverb = false;
    while (r.Next(line) && !line.terminating) {
        const char* p = line.value;
        if (Is(line, "Room type")) {
            SDR_set_room_type(driver, atoi_with_len(p, 0, nullptr));
        } else if (Is(line, "Reverb time")) {
            time = Float(p), reverb = true;
        } else if (Is(line, "Reverb predelay")) {
            predelay = Float(p), reverb = true;
        } else if (Is(line, "Reverb damping factor")) {
            damping = Float(p), reverb = true;
        } else if (Is(line, "Master wet volume")) {
            wet = Float(p), reverb = true;
        } else if (Is(line, "Master dry volume")) {
            dry = Float(p), reverb = true;
        } else if (Is(line, "Master volume")) {
            SDR_set_digital_master_volume_level(driver, Float(p));
        } else if (Is(line, "3D rolloff factor")) {
            SDR_set_3D_rolloff_factor(driver, Float(p));
        } else if (Is(line, "3D speaker falloff power")) {
            SDR_set_speaker_configuration(driver, nullptr, 0, Float(p));
        } else if (Is(line, "3D Doppler factor")) {
            SDR_set_3D_doppler_factor(driver, Float(p));
        }
    }
    if (reverb) {
        SDR_set_digital_master_reverb_levels(driver, dry, wet);
        SDR_set_digital_master_reverb(driver, time, predelay, damping);
    }
    return 1;
}
