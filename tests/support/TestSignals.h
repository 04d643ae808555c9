#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tamberlo::test
{

/** Small deterministic test signals. Each add… function mixes into an existing buffer (clipped at its end). */
using Signal = std::vector<float>;

Signal silence (int length);

/** A single-sample impulse. */
void addClick (Signal& signal, int at, float amplitude);

/** A kick-like decaying cosine that starts at its peak, so its onset is the sample `at` itself. */
void addKick (Signal& signal, int at, double sampleRate, float amplitude, double frequency = 60.0,
              double decaySeconds = 0.05);

/** A kick whose body swells in over attackSeconds behind a faint beater click, as a soft-headed kick
    does: its first sample is `at`, but its level builds up over the first milliseconds. */
void addSwellingKick (Signal& signal, int at, double sampleRate, float amplitude, double attackSeconds = 0.001,
                      double frequency = 55.0, double decaySeconds = 0.08);

/** A snare-like stroke: a 190 Hz body and a burst of wire noise that grows faster than the body with the
    stroke's strength (0 … 1), so a soft stroke sounds darker than a loud one, as a real snare does. */
void addSnare (Signal& signal, int at, double sampleRate, float strength, uint32_t seed = 5);

/** A tom that rings for a second in two beating modes (95 and 103 Hz). */
void addRingingTom (Signal& signal, int at, double sampleRate, float amplitude);

/** An exponentially decaying burst of white noise (hi-hat or snare-like bleed), from a fixed seed. */
void addNoiseBurst (Signal& signal, int at, double sampleRate, float amplitude, double decaySeconds = 0.02,
                    uint32_t seed = 1);

/** A steady sine over the whole buffer. */
void addSine (Signal& signal, double sampleRate, float amplitude, double frequency);

/** A kick microphone with snare bleed, the snare heard 1 ms (`snareBleedDelay`) after its own microphone, and
    that snare microphone as the sidechain, routed `wiringDelay (i)` samples late for the i-th stroke (kicks bleed
    faintly into it too). At 48 kHz: a kick every 0.5 s from 0.25 s, a snare 0.25 s after each. */
struct KickAndSnareMics
{
    Signal kickMic, snareMic;
};
constexpr int snareBleedDelay = 48;
KickAndSnareMics kickAndSnareMics (int numStrokes, const std::function<int (int stroke)>& wiringDelay);

} // namespace tamberlo::test
