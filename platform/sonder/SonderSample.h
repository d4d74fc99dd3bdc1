#pragma once
// Sonder runtime stand-in: the digital driver, sample and stream records with
// the properties that sound presets set. The records keep every value for the
// mixer (SonderMixer.h); opening the driver starts no output by itself
// (SonderOutput.h does).
#include <map>
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"
#include "platform/sonder/SonderFilter.h"
#include "platform/sonder/SonderProvider.h"
#include "platform/sonder/SonderTypes.h"

constexpr s32 SDR_SPEAKERS = 8;
constexpr s32 SDR_STAGES = 9;  // stage 0 is the decoder; 1-8 hold filters
// Output frames (5 ms) over which the mixer moves a changed master volume,
// and fades a paused sample out and a resumed one in, so that neither is a
// step in the sound.
constexpr u32 SDR_DECLICK_FRAMES = 160;
// Names whose values a stage keeps for reading back (its filter knows a few).
constexpr u32 SDR_STAGE_NAMES_KEPT = 64;

struct SDR_DRIVER {
    u32 rate, bits, channels;
    s32 roomType = 0;
    f32 masterVolume = 1.0f;
    f32 rolloff = 1.0f, doppler = 1.0f, falloff = 1.0f;
    f32 reverbDry = 1.0f, reverbWet = 0.0f;
    f32 reverbTime = 1.0f, reverbPredelay = 0.0f, reverbDamping = 0.0f;
    f32 listener[3] = {0, 0, 0};
    std::vector<SDR_SAMPLE*> samples;  // allocated on this driver, for the mixer
    s32 output = 0;  // SonderOutput.h: 0 none, 1 mixed by the worker, 2 pulled by the audio output
    void (*capture)(const s16*, u32, void*) = nullptr;
    void* captureUser = nullptr;
    u64 servicedMs = 0, servicedFrames = 0;  // what the worker has mixed
    // The master gain the mixer applies (16.16), on its way to masterVolume:
    // from masterFrom, masterLeft frames still to go.
    s64 masterApplied = 65536, masterFrom = 65536, masterTo = 65536;
    u32 masterLeft = 0;
};
using HDIGDRIVER = SDR_DRIVER*;

// Defaults are the states a preset's removal restores.
struct SDR_SAMPLE {
    HDIGDRIVER driver;
    f32 dry = 1.0f, wet = 0.0f;
    f32 lowPass[SDR_SPEAKERS] = {1, 1, 1, 1, 1, 1, 1, 1};
    f32 occlusion = 0.0f, exclusion = 0.0f, obstruction = 0.0f;
    f32 rateFactor = 1.0f;
    f32 volume = 1.0f, leftRight = 0.5f, frontBack = 0.5f, center = 1.0f, lfe = 1.0f;
    s32 is3D = 0;
    f32 position[3] = {0, 0, 0};
    f32 velocity[3] = {1, 0, 0};
    f32 velocityMagnitude = 0.0f;
    f32 face[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    f32 coneInner = 360.0f, coneOuter = 360.0f, coneOuterVolume = 1.0f;
    f32 maxDistance = 200.0f, minDistance = 0.0f;
    s32 autoWet = 1;
    f32 speakers[SDR_SPEAKERS] = {1, 1, 1, 1, 1, 1, 1, 1};
    f32 channelLevels[SDR_SPEAKERS][SDR_SPEAKERS] = {};  // [i][j]; identity by default
    s32 channelLevelsSet = 1;
    HPROVIDER stages[SDR_STAGES] = {};
    s32 status = 2;          // 2 done, 4 playing, 8 stopped
    s32 format = 0;
    const void* data = nullptr;  // the sound's bytes (not owned)
    u32 bytes = 0;
    s32 loopStart = 0, loopEnd = -1;  // -1: the end of the sound
    s32 loopCount = 1;       // 0: for ever
    s32 playPosition = 0;    // byte position in the sound
    s32 delay = 0;           // ms
    f32 left = 1.0f, right = 1.0f;
    const void* markerList = nullptr;  // the event system's marker set of the sound
    f32 outputLevel = 0.0f;  // loudest level of the last mixing pass (0..1)
    // The values set by name, per stage, for reading back: at most
    // SDR_STAGE_NAMES_KEPT names a stage (a preset's lines name them).
    std::map<std::string, f32> stageProperties[SDR_STAGES];
    // What the mixer reads: 16-bit PCM frames (null for sounds it cannot
    // render yet) and where it is in them.
    const u8* pcm = nullptr;
    u32 pcmFrames = 0, pcmChannels = 2, pcmRate = 32028;
    u64 phase = 0;        // source frame, 32.32 fixed point
    u32 delayFrames = 0;  // output frames of silence still to come
    // Level of the pause fade in frames of SDR_DECLICK_FRAMES: whole while
    // playing; a paused sample (8) plays on while it falls to 0, a resumed
    // one rises from where it is.
    u32 declick = SDR_DECLICK_FRAMES;
    s32 loopsDone = 0;
    SDR_STREAM* stream = nullptr;  // the stream that feeds this sample, if any
    // PCM the runtime decoded itself (Vorn audio), in the runtime's memory;
    // freed when the sample is set up again or released.
    u8* decoded = nullptr;
    u32 decodedBytes = 0;
    FLT_SAMPLE_FUNCTIONS filters[SDR_STAGES] = {};
    void* filterStates[SDR_STAGES] = {};
};

// A stream decodes on the mixing thread into a window of PCM frames; its
// position, loop block and the phase of its sample count frames from the
// start of the decoded sound. Positions and loop points are in milliseconds.
struct SDR_STREAM {
    HSAMPLE sample;
    u32 file;                 // SDS handle
    void* decoder;            // the provider's stream
    SCI_STREAM_FUNCTIONS functions;
    u32 rate = 32028, channels = 2;
    std::vector<s16> window;  // capacityFrames interleaved frames
    u32 capacityFrames = 0;
    u64 windowStart = 0;      // frame number of window[0]
    u32 windowFrames = 0;
    bool drained = false;     // the decoder has nothing more
    bool reopen = false;      // the decoder must start again before the next read
    s32 error = 0;            // a read failed: the stream ended
    s32 loopStart = 0, loopEnd = -1, loopCount = 1, position = 0;
};

HDIGDRIVER SDR_open_digital_driver(u32 rate, u32 bits, u32 channels, u32 flags);
// Tests: while on, SDR_open_digital_driver opens nothing (null), as on a
// machine without audio hardware.
void SDR_host_refuse_drivers(s32 on);
void SDR_close_digital_driver(HDIGDRIVER driver);
HSAMPLE SDR_allocate_sample_handle(HDIGDRIVER driver);
void SDR_release_sample_handle(HSAMPLE sample);

// Sample set-up. Format 3: 16-bit stereo PCM.
void SDR_init_sample(HSAMPLE s, s32 format);
void SDR_set_sample_address(HSAMPLE s, const void* data, u32 bytes);
// A sound file image: Vorn audio (by its magic) or 16-bit PCM WAV; 0 (last
// error set) for anything else.
s32 SDR_set_named_sample_file(HSAMPLE s, const char* name, const void* data, u32 bytes, s32 flags);
void SDR_set_sample_loop_block(HSAMPLE s, s32 start, s32 end);
void SDR_sample_loop_block(HSAMPLE s, s32* start, s32* end);
void SDR_set_sample_loop_count(HSAMPLE s, s32 count);
void SDR_set_sample_position(HSAMPLE s, s32 position);
void SDR_set_sample_playback_delay(HSAMPLE s, s32 ms);
void SDR_sample_volume_levels(HSAMPLE s, f32* left, f32* right);
void SDR_set_sample_volume_levels(HSAMPLE s, f32 left, f32 right);
f32 SDR_sample_playback_rate_factor(HSAMPLE s);
void SDR_set_sample_marker_list(HSAMPLE s, const void* list);
const void* SDR_sample_marker_list(HSAMPLE s);
// Start (playing), stop (paused), resume (playing again).
void SDR_start_sample(HSAMPLE s);
void SDR_stop_sample(HSAMPLE s);
void SDR_resume_sample(HSAMPLE s);

// Streams: a file (or sub-file) read through SDS_open and decoded, on the
// mixing thread, by the provider its extension names; bufferBytes of decoded
// PCM are held (0 or less: preference 50). Null (last error set) when the
// file or a decoder cannot be opened.
HSTREAM SDR_open_stream(HDIGDRIVER d, const char* fileName, s32 bufferBytes);
void SDR_close_stream(HSTREAM stream);
HSAMPLE SDR_stream_sample_handle(HSTREAM stream);
// The stream's state (that of its sample): 2 done, 4 playing, 8 stopped.
s32 SDR_stream_status(HSTREAM stream);
// Plays from the stream position, loops counted afresh.
void SDR_start_stream(HSTREAM stream);
// 1: a playing stream stops where it is; 0: a stopped stream plays on.
void SDR_pause_stream(HSTREAM stream, s32 onOff);
// Milliseconds; end -1 is the end of the sound; count 0 loops for ever.
void SDR_set_stream_loop_block(HSTREAM stream, s32 start, s32 end);
void SDR_set_stream_loop_count(HSTREAM stream, s32 count);
// The play position in milliseconds; setting it on a started stream moves
// playback there.
void SDR_set_stream_position(HSTREAM stream, s32 ms);
s32 SDR_stream_position(HSTREAM stream);
// 1 when a read of the stream's file failed (the stream then ended).
s32 SDR_stream_error(HSTREAM stream);

void SDR_sample_reverb_levels(HSAMPLE s, f32* dry, f32* wet);
void SDR_set_sample_reverb_levels(HSAMPLE s, f32 dry, f32 wet);
// channel -1: all channels.
void SDR_set_sample_low_pass_cut_off(HSAMPLE s, s32 channel, f32 cutoff);
void SDR_set_sample_occlusion(HSAMPLE s, f32 v);
void SDR_set_sample_exclusion(HSAMPLE s, f32 v);
void SDR_set_sample_obstruction(HSAMPLE s, f32 v);
void SDR_set_sample_playback_rate_factor(HSAMPLE s, f32 v);
void SDR_sample_51_volume_pan(HSAMPLE s, f32* volume, f32* leftRight, f32* frontBack, f32* center, f32* lfe);
void SDR_set_sample_51_volume_pan(HSAMPLE s, f32 volume, f32 leftRight, f32 frontBack, f32 center, f32 lfe);
void SDR_set_sample_is_3D(HSAMPLE s, s32 on);
void SDR_set_sample_3D_position(HSAMPLE s, f32 x, f32 y, f32 z);
void SDR_set_sample_3D_velocity(HSAMPLE s, f32 dx, f32 dy, f32 dz, f32 magnitude);
void SDR_sample_3D_orientation(HSAMPLE s, f32* fx, f32* fy, f32* fz, f32* ux, f32* uy, f32* uz);
void SDR_set_sample_3D_orientation(HSAMPLE s, f32 fx, f32 fy, f32 fz, f32 ux, f32 uy, f32 uz);
void SDR_sample_3D_cone(HSAMPLE s, f32* inner, f32* outer, f32* outerVolume);
void SDR_set_sample_3D_cone(HSAMPLE s, f32 inner, f32 outer, f32 outerVolume);
void SDR_sample_3D_distances(HSAMPLE s, f32* maximum, f32* minimum, s32* autoWet);
void SDR_set_sample_3D_distances(HSAMPLE s, f32 maximum, f32 minimum, s32 autoWet);
void SDR_sample_speaker_scale_factors(HSAMPLE s, const s32* speakers, f32* levels, s32 count);
void SDR_set_sample_speaker_scale_factors(HSAMPLE s, const s32* speakers, const f32* levels, s32 count);
// levels[k] belongs to the pair (first[k], second[k]); count 0 clears the matrix.
void SDR_sample_channel_levels(HSAMPLE s, const s32* first, const s32* second, f32* levels, s32 count);
void SDR_set_sample_channel_levels(HSAMPLE s, const s32* first, const s32* second, const f32* levels, s32 count);
HPROVIDER SDR_sample_processor(HSAMPLE s, s32 stage);
void SDR_set_sample_processor(HSAMPLE s, s32 stage, HPROVIDER provider);
// Sets a filter property of a stage; before and after (may be null) get the old and new value.
// The filter gets every value; a name past the first SDR_STAGE_NAMES_KEPT of
// the stage is not kept, and reads back 0 as a name never set does.
void SDR_sample_stage_property(HSAMPLE s, s32 stage, const char* name, s32 channel, f32* before, const f32* value,
                               f32* after);
// A filter is a provider library registered under its name with a "FLT sample filter" interface.
s32 SDR_find_filter(const char* name, HPROVIDER* provider);

void SDR_sample_3D_position(HSAMPLE s, f32* x, f32* y, f32* z);
// Ends the sample: it is done and plays nothing more.
void SDR_end_sample(HSAMPLE s);
s32 SDR_sample_status(HSAMPLE s);
// The loudest output level the mixer recorded for the sample in its last pass.
f32 SDR_sample_output_level(HSAMPLE s);

void SDR_listener_3D_position(HDIGDRIVER d, f32* x, f32* y, f32* z);
void SDR_set_listener_3D_position(HDIGDRIVER d, f32 x, f32 y, f32 z);
void SDR_set_room_type(HDIGDRIVER d, s32 type);
void SDR_set_digital_master_volume_level(HDIGDRIVER d, f32 level);
void SDR_set_3D_rolloff_factor(HDIGDRIVER d, f32 factor);
void SDR_set_3D_doppler_factor(HDIGDRIVER d, f32 factor);
// Only the falloff power is kept; speaker positions are not modelled.
void SDR_set_speaker_configuration(HDIGDRIVER d, const void* positions, s32 count, f32 falloffPower);
void SDR_digital_master_reverb_levels(HDIGDRIVER d, f32* dry, f32* wet);
void SDR_set_digital_master_reverb_levels(HDIGDRIVER d, f32 dry, f32 wet);
void SDR_digital_master_reverb(HDIGDRIVER d, f32* time, f32* predelay, f32* damping);
void SDR_set_digital_master_reverb(HDIGDRIVER d, f32 time, f32 predelay, f32 damping);
