/*
 * Tests hit detection: when a hit is detected and finalised, and the exact edges of the threshold
 * and the required rise. It also covers the spacing and retrigger rules, the dynamic threshold,
 * the limit on pending hits and the detection filter. Most tests run clicks, kicks or level steps
 * through an EngineRig and read the listener's events, note-ons and per-frame telemetry. A few
 * drive HitDetector, DetectionFilter or BiquadSection directly. Events are reported one latency
 * (delaySamples) after the onset, so several tests subtract it to get back to input sample
 * positions.
 */
#include "EngineHarness.h"

#include "engine/Conversions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (HitDetection, aHitIsFinalisedWhenItsFrameIsCompleteAndPlacedOneLatencyLater)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        EngineRig rig (rate);
        const int onset = 1000;
        auto signal = silence (8000);
        addKick (signal, onset, rate, 0.5f);

        // Because each call processes one sample, eventSamples records the exact sample at which
        // the engine finalised the hit.
        rig.run (signal, 1); // one sample per call, so the listener knows the sample of each report

        const auto& e = rig.engine;
        ASSERT_EQ (rig.listener.events.size(), 1u);
        EXPECT_EQ (rig.listener.events[0].time, onset + e.delaySamples);
        // A hit is finalised on the last sample of its analysis frame: onset + fftSize -
        // preOnsetSamples - 1. For example, a 512-sample frame that starts 32 samples early gives
        // onset + 479.
        EXPECT_EQ (rig.listener.eventSamples[0], onset + e.fftSize - e.preOnsetSamples - 1);
        EXPECT_EQ (rig.listener.noteOnTimes(), std::vector<int64_t> { onset + e.delaySamples });
    }
}

TEST (HitDetection, aLevelEqualToTheThresholdDoesNotDetectButAnyLouderOneDoes)
{
    const float amplitude = 0.25f;
    const float levelDb = levelToDb (amplitude);

    struct Case { float thresholdDb; size_t detections; };
    // The threshold comparison is strict: a threshold equal to the click level detects nothing.
    // nextafter toward -100 gives the largest float below that level, which detects once.
    for (const auto c : { Case { levelDb, 0 }, Case { std::nextafter (levelDb, -100.0f), 1 } })
    {
        EngineRig rig;
        rig.engine.settings.threshold = c.thresholdDb;
        auto signal = silence (2000);
        addClick (signal, 100, amplitude);
        rig.run (signal);
        EXPECT_EQ (rig.listener.events.size(), c.detections) << c.thresholdDb;
    }
}

TEST (HitDetection, aRiseExactlyEqualToTheRequiredOneDetects)
{
    // A level step from about -40 dB to about -29.5 dB; sensitivity 50 asks for a 10.5 dB rise. Find the
    // smallest step whose measured rise reaches 10.5 dB; for some starting level it is exactly 10.5 dB.
    const int step = 2000;
    // Holds low before sample 2000 and high from sample 2000 on.
    auto stepSignal = [&] (float low, float high, int length)
    {
        Signal signal ((size_t) length, low);
        std::fill (signal.begin() + step, signal.end(), high);
        return signal;
    };
    // The probe runs up to and including the step sample with the threshold at 0 dB, above these
    // levels, so nothing fires. It then reads the rise as the fast envelope minus the slow
    // envelope, in dB.
    auto riseAtStep = [&] (float low, float high)
    {
        EngineRig probe;
        probe.engine.settings.threshold = 0.0f;
        probe.run (stepSignal (low, high, step + 1));
        const auto& d = probe.engine.getDetector();
        return levelToDb (d.fastEnvelope) - levelToDb (d.slowEnvelope);
    };

    float low = 0.01f, high = 0.0f;
    // Each attempt moves low up by one float, looking for a starting level whose smallest
    // sufficient step gives a rise of exactly 10.5 dB.
    for (int attempt = 0; attempt < 50; ++attempt, low = std::nextafter (low, 1.0f))
    {
        // Three to four times low is a rise of 9.54 to 12.04 dB, which brackets 10.5 dB.
        float below = low * 3.0f, above = low * 4.0f;
        // Bisect until below and above are adjacent floats. above then stays the smallest high
        // whose rise reaches 10.5 dB.
        while (std::nextafter (below, 1.0f) < above)
        {
            const float middle = below + (above - below) * 0.5f;
            (riseAtStep (low, middle) >= 10.5f ? above : below) = middle;
        }
        if (exactlyEqual (riseAtStep (low, above), 10.5f))
        {
            high = above;
            break;
        }
    }
    ASSERT_GT (high, 0.0f) << "no step with a rise of exactly 10.5 dB found";

    struct Case { float high; size_t detections; };
    // One float below high gives a rise under 10.5 dB, so it must not detect. Both runs keep the
    // default -30 dB threshold, which the roughly -29.5 dB step exceeds.
    for (const auto c : { Case { high, 1 }, Case { std::nextafter (high, 0.0f), 0 } })
    {
        EngineRig rig;
        rig.run (stepSignal (low, c.high, 4000));
        EXPECT_EQ (rig.listener.events.size(), c.detections) << c.high;
    }
}

namespace
{
    /** A level step at 100 that keeps rising against the slow envelope, with the threshold lifted for
        one block (124 … 147) to re-arm the detector: then only spacing and retrigger hold detections back. */
    std::vector<int64_t> detectionsOfARearmedStep (float retriggerMs, size_t* numNotes = nullptr)
    {
        EngineRig rig;
        rig.engine.settings.retrigger = retriggerMs;
        rig.engine.settings.sensitivity = 100.0f;
        Signal signal (4000, 0.0f);
        std::fill (signal.begin() + 100, signal.end(), 0.5f);

        std::vector<Signal> in { signal }, out { signal };
        // The three blocks cover samples 0–123, 124–147 and 148–3999. Only the middle one runs
        // with the threshold lifted.
        rig.runBlock (in, out, 0, 124, nullptr);
        rig.engine.settings.threshold = 0.0f;
        rig.runBlock (in, out, 124, 24, nullptr);
        rig.engine.settings.threshold = -30.0f;
        rig.runBlock (in, out, 148, 3852, nullptr);

        std::vector<int64_t> detections;
        for (const auto& e : rig.listener.events)
            detections.push_back (e.time - rig.engine.delaySamples);
        if (numNotes != nullptr)
            *numNotes = rig.listener.noteOnTimes().size();
        return detections;
    }
}

TEST (HitDetection, detectionsAreAtLeastTwoMillisecondsApartEvenWithoutRetrigger)
{
    // 196 - 100 = 96 samples, which is 2 ms at 48 kHz. That minimum gap applies even with a
    // retrigger time of zero.
    EXPECT_EQ (detectionsOfARearmedStep (0.0f), (std::vector<int64_t> { 100, 196 }));
}

TEST (HitDetection, aSecondHitPendingWhenTheFirstTriggersIsDroppedWithoutAnEvent)
{
    size_t numNotes = 0;
    // With a 40 ms retrigger the second detection, still pending when the first triggers, produces
    // neither an event nor a note.
    EXPECT_EQ (detectionsOfARearmedStep (40.0f, &numNotes), (std::vector<int64_t> { 100 }));
    EXPECT_EQ (numNotes, 1u);
}

TEST (HitDetection, noDetectionHappensInsideTheRetriggerTimeOfATriggeredHit)
{
    // -20 dB clicks every 20 ms re-arm on their own; a 55 ms retrigger lets every third one through.
    EngineRig rig;
    rig.engine.settings.retrigger = 55.0f;
    auto signal = silence (12000);
    for (int k = 0; k < 10; ++k)
        addClick (signal, 1000 + k * 960, 0.1f);
    rig.run (signal);

    std::vector<int64_t> detections;
    for (const auto& e : rig.listener.events)
        detections.push_back (e.time - rig.engine.delaySamples);
    EXPECT_EQ (detections, (std::vector<int64_t> { 1000, 1000 + 3 * 960, 1000 + 6 * 960, 1000 + 9 * 960 }));
}

TEST (HitDetection, theDynamicThresholdStartsBelowATriggeredHitAndFallsSixtyDecibelsPerRelease)
{
    EngineRig rig;
    auto& s = rig.engine.settings;
    s.dynAmount = 100.0f;   // start 3 dB below the hit
    s.dynRelease = 200.0f;  // 9600 samples per 60 dB
    const int onset = 960, hidden = onset + 1200, heard = onset + 4800;
    auto signal = silence (12000);
    addClick (signal, onset, 0.5f);   // -6 dB: the threshold jumps to -9 dB
    addClick (signal, hidden, 0.1f);  // -20 dB after 25 ms: the threshold is still at -16.5 dB
    addClick (signal, heard, 0.1f);   // after 100 ms it is back at the static -30 dB
    rig.run (signal);

    ASSERT_EQ (rig.listener.events.size(), 2u);
    EXPECT_EQ (rig.listener.events[1].time - rig.engine.delaySamples, heard);

    const float startDb = levelToDb (0.5f) - 3.0f;
    // With 64-sample frames and a 768-sample latency this is 12: frame reports lag the input by 12
    // frames.
    const int frameDelay = rig.engine.delaySamples / rig.engine.samplesPerFrame;
    for (const auto& frame : rig.listener.frames)
    {
        const int64_t t = (frame.frameIndex - frameDelay) * 64 + 63; // last sample the levels describe
        // Only frames from the start of the input up to the heard click's finalisation (heard +
        // 479) are checked.
        if (t < 0 || t > heard + 479)
            continue;
        float expected = -30.0f;
        if (t > onset + 479) // from the sample after the hit was finalised
            expected = std::max (startDb - 60.0f * (float) (t - onset) / 9600.0f, -30.0f);
        ASSERT_NEAR (frame.thresholdDb, expected, 1e-3) << "at sample " << t;
    }
}

TEST (HitDetection, withoutDynamicAmountTheThresholdStaysStatic)
{
    EngineRig rig;
    auto signal = silence (9600);
    addClick (signal, 100, 0.5f);
    rig.run (signal);
    // Frames from index 12 on describe input samples, given the 768-sample latency. The threshold
    // there must stay exactly -30 dB, even after the hit.
    for (const auto& frame : rig.listener.frames)
        if (frame.frameIndex >= 12)
        {
            EXPECT_EQ (frame.thresholdDb, -30.0f);
        }
}

TEST (HitDetection, theSeventeenthPendingHitIsLostSilentlyButStillCounts)
{
    HitDetector detector;
    EngineSettings settings;
    settings.retrigger = 0.0f;
    // 479 is the offset from onset to the end of the analysis frame at 48 kHz.
    const auto timing = HitDetector::timingFor (settings, 48000.0, 479);

    for (int k = 0; k < 17; ++k)
    {
        // Forcing a large fast/slow gap and re-arming makes every detect call succeed.
        detector.fastEnvelope = 0.5f;
        detector.slowEnvelope = 0.001f;
        detector.armed = true;
        EXPECT_TRUE (detector.detect (k * 100, -30.0f, timing)) << k;
        EXPECT_FALSE (detector.armed);
        EXPECT_EQ (detector.lastDetectTime, k * 100);
    }
    // Every slot is taken. The seventeenth detection still updated lastDetectTime and disarmed the
    // detector, but it was not stored.
    EXPECT_EQ (detector.getNumActive(), HitDetector::numSlots);

    std::vector<int64_t> finalised;
    // A time far past every frame makes each pending hit ready. They come out in detection order,
    // and release frees each slot.
    while (auto* hit = detector.nextReady (100000))
    {
        finalised.push_back (hit->detectTime);
        detector.release (*hit);
    }
    ASSERT_EQ (finalised.size(), 16u);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ (finalised[(size_t) k], k * 100);
}

TEST (HitDetection, cornersAtTheBandEdgesLeaveTheFilterTransparent)
{
    struct Case { float hpf, lpf; bool highPassOn, lowPassOn; };
    const Case cases[] { { 20.0f, 20000.0f, false, false }, { 20.5f, 19999.0f, false, false },
                         { 21.0f, 19998.0f, true, true }, { 300.0f, 30000.0f, true, false } };

    for (const auto c : cases)
    {
        DetectionFilter filter;
        filter.setHighPass (c.hpf, 48000.0);
        filter.setLowPass (c.lpf, 48000.0);
        const auto& sections = filter.getSections();
        // A section whose b0 is exactly 1 is treated as pass-through. Corners at 20 Hz / 20 kHz,
        // or within about 1 Hz of them, leave it that way, and so does a low pass above the band.
        EXPECT_EQ (! exactlyEqual (sections[0].b0, 1.0), c.highPassOn) << c.hpf;
        EXPECT_EQ (! exactlyEqual (sections[2].b0, 1.0), c.lowPassOn) << c.lpf;
    }
}

TEST (HitDetection, cornersOutsideTheUsableRangeAreLimited)
{
    // A corner above 0.49 of the rate designs the same section as 0.49 of the rate; below 10 Hz, as 10 Hz.
    struct Case { double asked, used; bool highPass; };
    // 0.49 × 48000 = 23520 Hz is the highest corner used. 10 Hz is the lowest.
    for (const auto c : { Case { 30000.0, 0.49 * 48000.0, false }, Case { 5.0, 10.0, true } })
    {
        BiquadSection a, b;
        if (c.highPass) { a.setHighPass (c.asked, 48000.0, 0.7); b.setHighPass (c.used, 48000.0, 0.7); }
        else            { a.setLowPass (c.asked, 48000.0, 0.7);  b.setLowPass (c.used, 48000.0, 0.7); }
        EXPECT_EQ (a.b0, b.b0);
        EXPECT_EQ (a.a1, b.a1);
        EXPECT_EQ (a.a2, b.a2);
    }
}

TEST (HitDetection, theFourthOrderFilterPassesItsBandAndCutsOutsideIt)
{
    // hpf 200 Hz, lpf 2 kHz: -3 dB at each corner (Butterworth), about -48 dB an octave and a half out.
    struct Case { double frequency, expectedDb, tolerance; };
    // 632 Hz is near the geometric centre √(200·2000) ≈ 632.5. At 50 Hz, f/fc = 0.25, so a
    // fourth-order Butterworth high pass gives 1/√(1 + 4⁸), about -48.2 dB.
    const Case cases[] { { 632.0, 0.0, 0.3 }, { 200.0, -3.01, 0.3 }, { 2000.0, -3.01, 0.3 }, { 50.0, -48.2, 1.0 } };

    for (const auto c : cases)
    {
        DetectionFilter filter;
        filter.setHighPass (200.0f, 48000.0);
        filter.setLowPass (2000.0f, 48000.0);
        auto signal = silence (48000);
        addSine (signal, 48000.0, 1.0f, c.frequency);
        float peak = 0.0f;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const float y = filter.process (signal[i]);
            // The peak is taken only from the second half, after the filter's start-up transient
            // has died away.
            if (i > 24000)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (20.0 * std::log10 (peak), c.expectedDb, c.tolerance) << c.frequency;
    }
}
