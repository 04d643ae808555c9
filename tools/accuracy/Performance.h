#pragma once

#include "DrumKit.h"
#include "Prng.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace tamberlo::accuracy
{

/** What a stroke is in its phrase, so the scores can be read per kind of stroke. */
enum class StrokeKind
{
    normal,
    ghost,
    flamGrace,
    flamMain,
    repeat, // a second or later stroke of a double or a run
    count
};

const char* kindName (StrokeKind kind);
StrokeKind kindFromName (const juce::String& name); // normal when unknown

/** One stroke of the drummer, in seconds: the same performance lands on exact samples at any rate. */
struct Stroke
{
    Drum drum = Drum::kick;
    double seconds = 0.0;
    int velocity = 100;
    StrokeKind kind = StrokeKind::normal;
};

/** The phrases the cases play. Each fills `seconds` of music from its own generator, drums of the
    whole kit included, sorted by time. */
enum class Groove
{
    kickDynamics,   // kick on eighths with velocities from 10 to 127, under a plain beat
    doubleKick,     // 16ths at 170 bpm: single strokes, doubles and runs
    rock,           // a full rock beat with fills and crashes
    snareGhosts,    // backbeats with ghost notes between them
    snareFlams,     // flams (grace 15-40 ms before the main stroke, softer) among plain strokes
    floorTom,       // floor tom under ride and crash, kick or crash landing just before some strokes
};

std::vector<Stroke> playGroove (Groove groove, double seconds, Prng& random);

/** The sample a stroke starts on at `sampleRate`: the recordings and the ground truth both place it here. */
inline int64_t sampleAt (double seconds, double sampleRate) { return (int64_t) std::llround (seconds * sampleRate); }

} // namespace tamberlo::accuracy
