/*
 * Builds synthetic telemetry for tests. frameAt gives one flat frame. drumDisplayStream walks time
 * one frame at a time and emits a HitEvent whenever hitInterval has passed since the previous hit.
 * Each frame's input, detection, threshold, gain reduction and gate follow from the time since the
 * last hit and the last accepted hit. Its noise generator starts from a fixed seed, so equal
 * arguments always return the same stream.
 */
#pragma once

#include "engine/Telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tamberlo::test
{

/** A plausible telemetry stream: display frames and hit events of a drum played at a steady pace. */
struct DisplayStream
{
    std::vector<DisplayFrame> frames;
    std::vector<HitEvent> hits;
};

/** A frame at an index: the input at level, detection and output following it, threshold -30 dB, gate open. */
inline DisplayFrame frameAt (int64_t index, float level = 0.5f)
{
    DisplayFrame f;
    f.frameIndex = index;
    f.inputPeak = level;
    f.detectionPeak = level * 0.5f;
    f.thresholdDb = -30.0f;
    f.outputPeak = level * 0.8f;
    f.gateGainMean = 1.0f;
    return f;
}

/** seconds of frames with a hit every hitInterval seconds. Levels decay like a drum, the gate opens on
    accepted hits, the compressor reduces loud passages, and the outcomes cycle through every kind,
    velocities rising and falling. Deterministic. */
inline DisplayStream drumDisplayStream (double seconds, double hitInterval = 0.3,
                                        double sampleRate = 48000.0, int samplesPerFrame = 64)
{
    DisplayStream stream;
    const auto frameSeconds = samplesPerFrame / sampleRate;
    // Truncated toward zero, so a partial last frame is dropped.
    const auto frameCount = (int64_t) (seconds / frameSeconds);
    stream.frames.reserve ((size_t) frameCount);

    static constexpr HitOutcome cycle[] = { HitOutcome::triggered, HitOutcome::triggered, HitOutcome::rejectedMatch,
                                            HitOutcome::triggered, HitOutcome::learnedTarget, HitOutcome::rejectedSidechain,
                                            HitOutcome::triggered, HitOutcome::testNote, HitOutcome::learnedBleed,
                                            HitOutcome::triggered };
    uint32_t noise = 12345u;
    // A 32-bit linear congruential step that wraps modulo 2³²; its top 24 bits divided by 2²⁴ give
    // a value in [0, 1).
    auto nextNoise = [&noise] { noise = noise * 1664525u + 1013904223u; return (float) (noise >> 8) / 16777216.0f; };

    // Starting ten seconds back makes the very first frame a hit and leaves the gate closed until
    // a note is sent.
    double lastHitTime = -10.0, lastAcceptedTime = -10.0;
    float lastPeak = 0.0f;
    int hitNumber = 0;

    for (int64_t n = 0; n < frameCount; ++n)
    {
        const auto t = (double) n * frameSeconds;

        if (t - lastHitTime >= hitInterval)
        {
            lastHitTime = t;
            const auto outcome = cycle[hitNumber % 10];
            // Phase takes seven values, 0 to 1 in sixths, while the outcomes cycle every ten hits,
            // so the combined pattern repeats every 70 hits.
            const auto phase = (float) (hitNumber % 7) / 6.0f;
            // Rejected hits stay at 0.08; the others range from 0.15 at phase 0 to 0.95 at phase
            // 1.
            lastPeak = outcome == HitOutcome::rejectedMatch || outcome == HitOutcome::rejectedSidechain
                           ? 0.08f : 0.15f + 0.8f * phase;

            HitEvent e;
            e.time = (int64_t) std::llround (t * sampleRate);
            e.outcome = outcome;
            e.levelDb = 20.0f * std::log10 (lastPeak);
            e.targetMatch = outcome == HitOutcome::rejectedMatch ? 41.6f : 88.0f;
            e.bleedMatch = 20.0f;
            const bool sends = outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget
                            || outcome == HitOutcome::testNote;
            // Velocity 1 at phase 0, 22 at phase 1/6 (1 + 21), 127 at phase 1; outcomes that send
            // nothing get 0.
            e.velocity = sends ? std::clamp ((int) (1 + 126 * phase), 1, 127) : 0;
            for (size_t b = 0; b < e.features.size(); ++b)
                e.features[b] = 12.0f * std::sin ((float) b * 0.45f + (float) hitNumber) - 0.4f * (float) b + 4.0f;

            // A test note has no measured level or spectrum, and because it takes this branch it
            // does not reopen the gate; only triggered and learnedTarget hits do.
            if (outcome == HitOutcome::testNote)
            {
                e.levelDb = -100.0f;
                e.features = {};
            }
            else if (sends)
            {
                lastAcceptedTime = t;
            }

            stream.hits.push_back (e);
            ++hitNumber;
        }

        const auto sinceHit = (float) (t - lastHitTime);
        const auto input = lastPeak * std::exp (-sinceHit / 0.06f) + 0.002f + 0.004f * nextNoise();
        const auto detection = lastPeak * 0.9f * std::exp (-sinceHit / 0.04f) + 0.001f;
        const auto sinceAccepted = (float) (t - lastAcceptedTime);
        // Fully open for 0.12 s after an accepted hit, then falling linearly to 0 over 0.05 s: at
        // 0.145 s the gate is 0.5.
        const auto gate = sinceAccepted < 0.12f ? 1.0f : std::max (0.0f, 1.0f - (sinceAccepted - 0.12f) / 0.05f);
        const auto inputDb = 20.0f * std::log10 (input);

        DisplayFrame f;
        f.frameIndex = n;
        f.inputPeak = input;
        f.detectionPeak = detection;
        // Raised by up to 12 × lastPeak dB at the hit and decaying back to −30 dB with a 0.08 s
        // time constant.
        f.thresholdDb = -30.0f + 12.0f * std::exp (-sinceHit / 0.08f) * lastPeak;
        // 0.6 dB of reduction per dB of input above −18 dB: an input at −8 dB gives 6 dB.
        f.gainReductionPeakDb = std::max (0.0f, (inputDb + 18.0f) * 0.6f);
        f.outputPeak = input * gate * std::pow (10.0f, -f.gainReductionPeakDb / 20.0f);
        f.gateGainMean = gate;
        stream.frames.push_back (f);
    }

    return stream;
}

} // namespace tamberlo::test
