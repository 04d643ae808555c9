#include "TriggerEngine.h"

#include "BleedMixture.h"
#include "DetectionInput.h"
#include "SampleCount.h"
#include "PreciseFit.h"
#include "VelocityMapping.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    int64_t nextPowerOfTwoAtLeast (int64_t n) noexcept
    {
        int64_t p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }

    HitEvent startEvent (int64_t time, float levelDb, HitOutcome outcome) noexcept
    {
        HitEvent event;
        event.time = time;
        event.levelDb = levelDb;
        event.velocity = 0;
        event.targetMatch = -1.0f;
        event.bleedMatch = -1.0f;
        event.outcome = outcome;
        return event;
    }

    /** The mono mix and input peak of a sample whose plain mix was not finite or not within the detection
        limit: every channel as the detection path takes it, so the sum cannot overflow either. */
    float mixUnordinarySample (const float* const* inputs, int i, int numChannels, float divisor, float& inputPeak) noexcept
    {
        float sum = 0.0f;
        inputPeak = 0.0f;
        for (int k = 0; k < numChannels; ++k)
        {
            const float x = toDetectionSample (inputs[k][i]);
            sum += x;
            inputPeak = std::max (inputPeak, std::abs (x));
        }
        return sum / divisor;
    }

    void silenceChannels (float* const* outputs, int from, int to, int numSamples) noexcept
    {
        for (int ch = from; ch < to; ++ch)
            if (outputs != nullptr && outputs[ch] != nullptr)
                std::fill (outputs[ch], outputs[ch] + numSamples, 0.0f);
    }
}

int32_t TriggerEngine::rateFactorFor (double rate) noexcept
{
    return rate <= 60000.0 ? 1 : (rate <= 120000.0 ? 2 : 4);
}

void TriggerEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0; // NaN fails the test too
    numChannels = std::max (newNumChannels, 1);

    rateFactor = rateFactorFor (sampleRate);
    fftSize = 512 * rateFactor;
    preOnsetSamples = 32 * rateFactor;
    delaySamples = 768 * rateFactor;
    samplesPerFrame = 64 * rateFactor;

    // Four frames of history: a hit's whole analysis frame is still there when it is finalised.
    const auto monoLength = nextPowerOfTwoAtLeast (4 * (int64_t) fftSize);
    monoRing.assign ((size_t) monoLength, 0.0f);
    monoMask = monoLength - 1;

    analyser.prepare (sampleRate, fftSize, preOnsetSamples);

    // A start placed earlier than this would put its note before the sample in which the hit is decided.
    earliestStartLead = delaySamples - (fftSize - preOnsetSamples) + 1;
    // A repeat is located as soon as the search has its context after the detection, and its frame is
    // taken from its start: its note may then go as far back as the look-ahead reaches from that moment.
    repeatStartLead = std::max (earliestStartLead, delaySamples - repeatLocateWait());
    onsetLocator.prepare (sampleRate, repeatStartLead);
    attackAligner.prepare (sampleRate, delaySamples);

    const auto delayLength = nextPowerOfTwoAtLeast (delaySamples + 1);
    delayMask = delayLength - 1;
    channelDelays.assign ((size_t) numChannels, std::vector<float> ((size_t) delayLength, 0.0f));
    // The detection ring also serves the onset search, which reaches further back than the look-ahead.
    const auto detectionLength = nextPowerOfTwoAtLeast (std::max ((int64_t) delaySamples + 1,
                                                                  repeatStartLead + onsetLocator.getContextBefore() + fftSize + 1));
    detectionMask = detectionLength - 1;
    detectionDelay.assign ((size_t) detectionLength, 0.0f);
    sidechainRing.assign ((size_t) detectionLength, 0.0f);
    bleedCancelled.assign ((size_t) detectionLength, 0.0f);
    bleedFinder.prepare (sampleRate, detectionLength, bleedPathSamples());
    delayedSamples.assign ((size_t) numChannels, 0.0f);

    telemetry.prepare (samplesPerFrame, delaySamples / samplesPerFrame);

    appliedHpf = appliedLpf = -1.0f;

    reset();
}

void TriggerEngine::reset()
{
    sampleCounter = 0;

    detectionFilter.clearState();
    sidechainFilter.clearState();
    detector.reset();
    lastHitStart = strokeMovedOnto = lastTriggeredStart = HitDetector::longAgo;
    lastStrokeLevelDb = -1000.0f;
    sidechainBleed.reset();

    std::fill (monoRing.begin(), monoRing.end(), 0.0f);
    for (auto& ring : channelDelays)
        std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (detectionDelay.begin(), detectionDelay.end(), 0.0f);
    std::fill (sidechainRing.begin(), sidechainRing.end(), 0.0f);

    midi.clear();

    // A gated output starts closed: nothing has opened it yet.
    gate.reset (settings.gateEnable);
    compressor.reset();
    telemetry.reset();
}

TriggerEngine::BlockValues TriggerEngine::computeBlockValues() const noexcept
{
    const auto& s = settings;
    BlockValues values;
    values.detection = HitDetector::timingFor (detectionSettings(), sampleRate, fftSize - preOnsetSamples);
    // A repeat is first looked at on its detection sample (see locateRepeat()), a plain stroke once the search
    // has its context (see lookBeyondReach()).
    if (values.detection.precise)
    {
        values.detection.locateWait = 0;
        values.detection.lookBackWait = repeatLocateWait();
    }
    values.gate = Gate::timingFor (s.gateAttack, s.gateHold, s.gateRelease, s.gateRange, sampleRate);
    values.compressor = Compressor::settingsFor (s.compEnable, s.compThreshold, s.compRatio, s.compAttack,
                                                s.compRelease, s.compKnee, s.compMakeup, sampleRate);
    values.outputGain = dbToGain (s.outputGain);
    values.mix = std::clamp (s.mix, 0.0f, 100.0f) / 100.0f;
    return values;
}

EngineSettings TriggerEngine::detectionSettings() const noexcept
{
    // Learning in Precise also takes the softer hits under the threshold, so that the learned hits span
    // the drum's dynamics and AUTO-FIT can set the threshold from them; the rise is still required.
    auto s = settings;
    if (s.detectMode == DetectMode::precise && learnMode != LearnMode::off)
        s.threshold = std::max (s.threshold - learningReachDb, std::min (s.threshold, learningFloorDb));
    return s;
}

void TriggerEngine::updateFilters() noexcept
{
    // Exact comparisons: NaN never equals, so it is always re-applied.
    if (! exactlyEqual (settings.hpf, appliedHpf))
    {
        appliedHpf = settings.hpf;
        detectionFilter.setHighPass (settings.hpf, sampleRate);
        sidechainFilter.setHighPass (settings.hpf, sampleRate);
    }

    if (! exactlyEqual (settings.lpf, appliedLpf))
    {
        appliedLpf = settings.lpf;
        detectionFilter.setLowPass (settings.lpf, sampleRate);
        sidechainFilter.setLowPass (settings.lpf, sampleRate);
    }
}

void TriggerEngine::process (const float* const* inputs, float* const* outputs, int numChannelsInCall,
                             const float* sidechain, int numSamples, EngineListener& listener)
{
    const int64_t callStart = sampleCounter;
    const int n = std::max (numSamples, 0);

    if (monoRing.empty()) // never prepared: there is nothing to run, only silence to write
    {
        silenceChannels (outputs, 0, numChannelsInCall, n);
        return;
    }
    const int nCh = std::clamp (std::min (numChannels, numChannelsInCall), 0, (int) channelDelays.size());

    updateFilters();
    serveTestNote (listener);
    block = computeBlockValues();

    // One loop for each detection mode, so that neither pays for the other's tests on every sample.
    if (block.detection.precise)
        processSamples<true> (inputs, outputs, sidechain, n, nCh, listener);
    else
    {
        processSamples<false> (inputs, outputs, sidechain, n, nCh, listener);
        detector.skipPrecise (n);
    }

    silenceChannels (outputs, nCh, numChannelsInCall, n);

    midi.deliver (callStart, n, listener);
}

template <bool precise>
void TriggerEngine::processSamples (const float* const* inputs, float* const* outputs, const float* sidechain, int n,
                                    int nCh, EngineListener& listener) noexcept
{
    const auto mode = settings.outputMode;
    const bool gateOn = settings.gateEnable;
    const auto D = (int64_t) delaySamples;
    const float channelDivisor = (float) std::max (nCh, 1);
    auto heldLevels = detector.heldLevels;
    if constexpr (precise)
        detector.beginPreciseBlock (block.detection);

    for (int i = 0; i < n; ++i)
    {
        const int64_t t = sampleCounter;

        float sum = 0.0f, inputPeak = 0.0f;
        for (int k = 0; k < nCh; ++k)
        {
            const float x = inputs[k][i];
            sum += x;
            inputPeak = std::max (inputPeak, std::abs (x));
        }
        float mono = sum / channelDivisor;

        // A NaN, an infinity or an overflowing value anywhere in the mix fails this one test; only
        // then are the channels mixed again, each taken as the detection path takes it.
        const bool ordinary = isOrdinarySample (mono);
        if (! ordinary)
            mono = mixUnordinarySample (inputs, i, nCh, channelDivisor, inputPeak);

        monoRing[(size_t) (t & monoMask)] = mono;

        const float y = detectionFilter.process (mono);
        const float magnitude = std::abs (y);
        detector.followLevel (magnitude, block.detection);
        float sidechainBand = 0.0f;
        if (sidechain != nullptr)
        {
            sidechainBand = sidechainFilter.process (toDetectionSample (sidechain[i]));
            detector.followSidechain (std::abs (sidechainBand), block.detection);
        }
        sidechainRing[(size_t) (t & detectionMask)] = sidechainBand;

        const float thresholdDb = detector.effectiveThreshold (t, block.detection);
        if constexpr (precise)
            detector.detectPrecise (heldLevels, magnitude, t, thresholdDb, block.detection);
        else
            detector.detect (t, thresholdDb, block.detection);
        detector.trackPeaks (magnitude);

        while (auto* hit = detector.nextReady (t))
        {
            // Also after a switch to Classic, whose hits all wait for their frame: a repeat detected in
            // Precise is then given its frame at its detection.
            if (hit->onset == Onset::repeat && ! hit->located)
                locateRepeat (*hit, t);
            else if (hit->lookBeyondReach)
                lookBeyondReach (*hit, t);
            else
                finaliseHit (*hit, listener);
        }

        // Look-ahead: everything below works on the signal D samples ago.
        const auto writePos = (size_t) (t & delayMask);
        const auto readPos = (size_t) ((t - D) & delayMask);
        detectionDelay[(size_t) (t & detectionMask)] = y;
        const float delayedDetection = detectionDelay[(size_t) ((t - D) & detectionMask)];

        const float gateGain = gate.advance (t, block.gate);
        const float applied = gateOn ? gateGain : 1.0f;

        float gatedPeak = 0.0f;
        for (int k = 0; k < nCh; ++k)
        {
            auto& ring = channelDelays[(size_t) k];
            ring[writePos] = ordinary ? inputs[k][i] : toAudioSample (inputs[k][i]);
            const float d = ring[readPos];
            delayedSamples[(size_t) k] = d;
            gatedPeak = std::max (gatedPeak, std::abs (applied * d));
        }

        const float compressorGain = compressor.process (gatedPeak, block.compressor);

        float outputPeak = 0.0f;
        for (int k = 0; k < nCh; ++k)
        {
            const float dry = delayedSamples[(size_t) k];
            float out;
            if (mode == OutputMode::listenDetection)
                out = delayedDetection;
            else if (mode == OutputMode::midiOnly)
                out = 0.0f;
            else
                out = (compressorGain * (applied * dry) - dry) * block.mix + dry;

            out *= block.outputGain;
            outputs[k][i] = out;
            outputPeak = std::max (outputPeak, std::abs (out));
        }

        telemetry.addSample (inputPeak, detector.fastEnvelope, outputPeak, applied, compressor.getGainReductionDb());
        if (telemetry.endsFrame (t))
            listener.onDisplayFrame (telemetry.endFrame (t, thresholdDb));

        ++sampleCounter;
    }
    if constexpr (precise)
        detector.heldLevels = heldLevels;
}

Fingerprint TriggerEngine::computeFeatures (int64_t detectTime) noexcept
{
    return analyser.computeFeatures (monoRing.data(), monoMask, detectTime - preOnsetSamples);
}

int64_t TriggerEngine::repeatLocateWait() const noexcept
{
    // The detection ring holds the samples before the current one: two more than the search's context.
    return OnsetLocator::contextAfterAt (sampleRate) + 2;
}

void TriggerEngine::locateRepeat (PendingHit& hit, int64_t t) noexcept
{
    // A repeat on a loud boom rises over it in the detection band only 6-10 ms into the stroke. Its frame
    // is taken where a stroke's detection lies after its start (the band's delay), as for the learned
    // hits, and the hit is decided once that frame is complete, so the start may lie further back.
    // Under a loud boom a repeat's body may rise over it in the band only 15 ms into the stroke, beyond the
    // reach the search has once it holds its context; its learned attack is looked for at its detection
    // already, over all the look-ahead reaches. Found beyond that later reach, the hit is decided with its
    // start there, when its note is due at the latest.
    if (! hit.lookedBack)
    {
        hit.lookedBack = true;
        hit.readyTime = hit.detectTime + repeatLocateWait();
        const auto attack = learnedAttackBeyondReach (hit.detectTime, t);
        if (attack >= hit.detectTime - repeatStartLead)
            return;
        lastHitStart = attack;
        decideFrom (hit, attack, std::min (bandDelaySamples(), earliestStartLead - 1),
                    std::max (std::min (attack + (int64_t) delaySamples, hit.readyTime), t + 1));
        return;
    }
    decideFrom (hit, hitStart (hit.detectTime, repeatStartLead, bodyCycleSamples()),
                std::min (bandDelaySamples(), earliestStartLead - 1), t + 1);
}

void TriggerEngine::decideFrom (PendingHit& hit, int64_t start, int64_t frameLead, int64_t notBefore) noexcept
{
    hit.located = true;
    hit.start = start;
    hit.frameTime = std::min (hit.detectTime, start + frameLead);
    hit.readyTime = std::max (hit.frameTime + (fftSize - preOnsetSamples), notBefore);
}

void TriggerEngine::lookBeyondReach (PendingHit& hit, int64_t t) noexcept
{
    // A soft stroke near the threshold (a ghost note) may be detected at a later, louder peak, up to 10 ms
    // after it began: beyond where a hit decided on its complete frame can place its note. Where the band at
    // that reach's edge already stands an onset over where it stood at the repeats' wider reach, something
    // rose before the edge; the stroke is searched for over the wider reach, and a start found beyond the
    // plain one is kept. The hit is then decided on a frame moved back only as far as its note needs.
    // Otherwise, and after a switch to Classic, it waits for its frame at its detection.
    hit.lookBeyondReach = false;
    hit.readyTime = hit.detectTime + (fftSize - preOnsetSamples);
    const auto reachEdge = hit.detectTime - earliestStartLead;
    const auto earliest = std::max (hit.detectTime - repeatStartLead, lastHitStart + 1);
    const auto bandDelay = bandDelaySamples();
    const bool ringHoldsEdge = reachEdge + bandDelay + onsetLocator.getContextAfter() / 2 <= t + 1;  // not under a very low low-pass
    if (settings.detectMode != DetectMode::precise || earliest >= reachEdge || ! ringHoldsEdge
        || onsetLocator.bandRiseOver (locatorInput(), earliest, reachEdge, bandDelay) < block.detection.onsetDb)
        return;
    const auto start = onsetLocator.locate (locatorInput(), hit.detectTime, earliest, bandDelay);
    if (start >= reachEdge)
        return;
    lastHitStart = start;
    decideFrom (hit, start, earliestStartLead - 1, t + 1);
}

int64_t TriggerEngine::learnedAttackBeyondReach (int64_t detectTime, int64_t t) const noexcept
{
    // The best fit over all of the reach counts, not only beyond the later one, so that a stroke within that
    // reach fits there. A click is not asked for: under a boom a repeat's attack often brings none (see
    // AttackAligner).
    return learnedAttackIn (std::max (t - (int64_t) delaySamples, lastHitStart + 1), t + 1, t).value_or (detectTime);
}

std::optional<int64_t> TriggerEngine::learnedAttackIn (int64_t earliest, int64_t latest, int64_t t) const noexcept
{
    // The template must lie in the ring, up to the current sample, wherever it is tried.
    const auto& attack = targetHits.attack;
    if (! attack.usableAt (sampleRate))
        return std::nullopt;
    const auto fitOf = [&] (int64_t length) -> std::optional<int64_t>
    {
        const auto last = std::min (latest, t + 1 - length);
        if (last <= earliest)
            return std::nullopt;
        const auto stroke = attackAligner.align (monoRing.data(), monoMask, earliest, last, attack, length);
        return stroke < last ? std::optional<int64_t> (stroke) : std::nullopt;
    };
    const auto whole = (int64_t) attack.length;
    if (const auto stroke = fitOf (whole))
        return stroke;
    // A stroke decided soon after it began (a tom detected on a crash's bleed 3 ms before it) does not yet lie
    // in the ring for the template's whole length. Where the whole template fits nowhere, as much of it as the
    // ring holds at the latest start is tried, down to the shortest that still fits at one place only. The
    // whole one is tried first: under bleed, a stroke's body, late in the template, fits it best.
    const auto held = std::clamp (t + 1 - latest, std::min ((int64_t) AttackAligner::shortestLengthAt (sampleRate), whole), whole);
    return held < whole ? fitOf (held) : std::nullopt;
}

int64_t TriggerEngine::hitStart (int64_t detectTime, int64_t lead, int64_t bodyLag) noexcept
{
    if (settings.detectMode != DetectMode::precise)
        return detectTime;
    // Starts keep the order of their detections, so the gate's queue of openings stays in time order.
    const auto earliest = std::max (detectTime - lead, lastHitStart + 1);
    lastHitStart = onsetLocator.locate (locatorInput(), detectTime, earliest, bandDelaySamples(), bodyLag);
    return lastHitStart;
}

int64_t TriggerEngine::strokeAfterBleed (int64_t start, int64_t detectTime, int64_t t) noexcept
{
    // Another drum's bleed just before a stroke (a hi-hat before a tom) may win the start search, or even
    // fire the detection, and the stroke, in the hit's frame, then makes it a hit: its note would sit on
    // the bleed. A start that brought no onset in the detection band, the drum's own, is the bleed's when
    // a stroke follows within the look-ahead's reach that rises as an onset in that band, clicks as one,
    // and rises far above what came before it (a tenth of its level at most, as bleed is). A drum's own
    // attack is not so faint next to its body: a kick's click before its boom stays where it is.
    const auto latest = std::min (detectTime + earliestStartLead, t - repeatLocateWait());
    const auto input = locatorInput();
    const auto onsetDb = block.detection.onsetDb;
    const auto bandDelay = bandDelaySamples();
    if (lastHitStart != start || latest <= start + 1)
        return start;
    const auto startBandDb = onsetLocator.bandRiseAt (input, start, bandDelay);
    const bool bandOnsetAtStart = startBandDb >= onsetDb;

    // A drum's own attack fits its learned attack best on itself; where that fits clearly later, and the band
    // rises as an onset there and the signal clicks, the stroke begins there. Bleed (a snare's) may still
    // ring over the stroke's click; the stroke's energy then rises as an onset instead. A start that brought
    // not even a fresh rise to the band brought nothing of the drum: bleed within the band filter's delay
    // before the stroke (a snare's 2 ms before a kick) rises in the band together with the stroke, and
    // there it is enough that the band, one filter delay on, stands an onset over where it stood before
    // the fit (where the ring holds that far). The fit, the costliest of these tests, is searched for at
    // most once.
    const auto spread = attackFitSpreadSamples();
    std::optional<int64_t> attackFit;
    const auto learnedAttack = [&]
    {
        if (! attackFit)
            attackFit = learnedAttackAfter (start, latest, t);
        return *attackFit;
    };
    const auto strokeOnLearnedAttack = [&]
    {
        const auto attackStart = learnedAttack();
        if (attackStart - start <= spread)
            return start;
        const auto bodyInBand = attackStart + bandDelay;
        if (startBandDb < freshRiseDb && bodyInBand + bandDelay + onsetLocator.getContextAfter() / 2 <= t + 1
            && onsetLocator.bandRiseOver (input, attackStart, bodyInBand, bandDelay) >= onsetDb)
            return attackStart;
        if (onsetLocator.bandRiseAt (input, attackStart, bandDelay) < onsetDb)
            return start;
        const auto attackRise = onsetLocator.riseAt (input, attackStart);
        return attackRise.clickDb >= freshRiseDb || attackRise.bodyDb >= onsetDb ? attackStart : start;
    };
    // A start that rose as an onset in the band but does not fit the drum's learned attack is another drum's,
    // loud there too: a crash's bleed that fired the detection 3 ms before a tom.
    if (bandOnsetAtStart && ! learnedAttackIn (start - spread, start + spread + 1, t))
        if (const auto placed = strokeOnLearnedAttack(); placed != start)
            return placed;
    if (bandOnsetAtStart && ! settings.scEnable)
        return start;

    const auto stroke = onsetLocator.locate (input, latest, start + 1, bandDelay);
    if (stroke <= start)
        return start;
    const auto rise = onsetLocator.riseAt (input, stroke);
    const auto strokeBandDb = onsetLocator.bandRiseAt (input, stroke, bandDelay);
    if (! bandOnsetAtStart && rise.bodyDb >= faintPrecursorDb && rise.clickDb >= onsetDb && strokeBandDb >= onsetDb)
        return stroke;
    // Bleed as loud as the stroke is no faint precursor, yet it brought no onset in the drum's band either.
    if (! bandOnsetAtStart)
        if (const auto placed = strokeOnLearnedAttack(); placed != start)
            return placed;

    // The sidechain's drum (a kick before a tom) rises in the drum's own band too, and need not be faint. Its
    // bleed is known for its own mic's level: a start whose band, up to the stroke, is no louder than that
    // bleed is the bleed's, and a stroke after it that brings a fresh transient, in its click and in the
    // band, is the drum's. The stroke must lie past where the start's band rise was measured, which
    // otherwise held the stroke itself; the band is judged from where the start shows in it up to where the
    // stroke's may. Wherever these rules leave the note, it may still sit on that drum's bleed.
    if (! settings.scEnable)
        return start;
    const auto startsRiseEnd = start + bandDelay + onsetLocator.getContextAfter() / 2;
    if (stroke > startsRiseEnd)
        return rise.clickDb >= freshRiseDb && strokeBandDb >= freshRiseDb && sidechainBleedExplains (start + bandDelay, stroke)
                   ? strokeUnderSidechainBleed (stroke, latest, t)
                   : start;
    const auto aligned = attackAfterSidechainBleed (start, learnedAttack());
    return strokeUnderSidechainBleed (aligned != start ? aligned : onsetPastSidechainBleed (start, startsRiseEnd, latest),
                                      latest, t);
}

int64_t TriggerEngine::strokeUnderSidechainBleed (int64_t stroke, int64_t latest, int64_t t) noexcept
{
    // The note may still sit on the sidechain drum's bleed: a kick's bleed swelling in a tom's band brings
    // transients of its own a few milliseconds in, over which a soft tom adds only a few decibels. Where the
    // band from `stroke` on is no louder than that bleed, and the sidechain's band, a path's delay earlier,
    // foretells at least half of what is new in it sample by sample, that prediction is taken out of the
    // band. The drum's stroke is where what is left rises, at least doubling, clearly after `stroke`;
    // searched from 2 ms before `stroke`, a rise at or before it shows `stroke` to be the drum's own. The fit
    // means something only where its window holds enough independent samples of the band (see
    // minimumFitSamples), and the rings must hold the fit's window and all the search reads.
    const auto bandDelay = bandDelaySamples();
    const auto pathDelay = bleedPathSamples();
    const auto fitEnd = stroke + bandDelay + onsetLocator.getContextAfter();
    const auto searchFrom = std::max (stroke - onsetLocator.getContextAfter(), lastTriggeredStart + 1);
    const auto from = searchFrom - onsetLocator.getContextBefore(), to = latest + onsetLocator.getContextAfter() + 1;
    const double bandWidth = (lowPassCorner() > 0.0 ? lowPassCorner() : 0.5 * sampleRate) - std::max ((double) appliedHpf, 0.0);
    const double fitSamples = 2.0 * bandWidth * (double) (fitEnd - stroke) / sampleRate;
    if (! (fitSamples >= minimumFitSamples) || fitEnd > t + 1 || latest + bandDelay + onsetLocator.getContextAfter() / 2 > t + 1
        || t - (from - pathDelay) > detectionMask || ! sidechainBleedExplains (stroke + bandDelay, fitEnd))
        return stroke;
    const auto path = bleedFinder.find (detectionDelay.data(), sidechainRing.data(), detectionMask, stroke, fitEnd);
    if (path.explained < 0.5)
        return stroke;
    path.cancel (detectionDelay.data(), sidechainRing.data(), bleedCancelled.data(), detectionMask, from, to);
    const OnsetLocator::Input cancelled { monoRing.data(), bleedCancelled.data(), monoMask, detectionMask };
    const auto drumsStroke = onsetLocator.locate (cancelled, latest, searchFrom, bandDelay);
    const auto spread = attackFitSpreadSamples();
    return drumsStroke > stroke + spread && onsetLocator.bandRiseAt (cancelled, drumsStroke, bandDelay) >= freshRiseDb
               ? drumsStroke
               : stroke;
}

int64_t TriggerEngine::onsetPastSidechainBleed (int64_t start, int64_t startsRiseEnd, int64_t latest) noexcept
{
    // The bleed's own rise outweighs a stroke a few milliseconds after it, so the search found only the
    // bleed; searched again past that rise, a stroke there is the drum's when the bleed explains the band up
    // to it and it rises as an onset in the band and in the whole signal's energy. Its click need not rise:
    // the bleed of a hi-hat or a cymbal still hisses over it. A stroke found on the search's first sample
    // may have begun inside the bleed's rise, out of this search's reach.
    const auto bandDelay = bandDelaySamples();
    if (latest <= startsRiseEnd + 1 || ! sidechainBleedExplains (start + bandDelay, startsRiseEnd))
        return start;
    const auto input = locatorInput();
    const auto stroke = onsetLocator.locate (input, latest, startsRiseEnd + 1, bandDelay);
    const auto onsetDb = block.detection.onsetDb;
    return stroke > startsRiseEnd + 1 && onsetLocator.riseAt (input, stroke).bodyDb >= onsetDb
                   && onsetLocator.bandRiseAt (input, stroke, bandDelay) >= onsetDb
                   && sidechainBleedExplains (start + bandDelay, stroke)
               ? stroke
               : start;
}

int64_t TriggerEngine::learnedAttackAfter (int64_t start, int64_t latest, int64_t t) const noexcept
{
    return learnedAttackIn (start + 1, latest, t).value_or (start);
}

int64_t TriggerEngine::attackAfterSidechainBleed (int64_t start, int64_t stroke) const noexcept
{
    // A stroke within the band filter's delay of the bleed's start rises in the band only together with the
    // bleed, where the change-point search cannot tell them apart; the drum's learned attack finds it in the
    // unfiltered signal. The band is judged up to half that delay past the stroke, before the stroke's own
    // rise has grown there.
    const auto bandDelay = bandDelaySamples();
    const auto bandEnd = stroke + bandDelay / 2;
    return stroke != start && bandEnd > start + bandDelay && sidechainBleedExplains (start + bandDelay, bandEnd) ? stroke
                                                                                                                : start;
}

bool TriggerEngine::sidechainBleedExplains (int64_t from, int64_t to) const noexcept
{
    // Both rings hold the detection filter's output, so an onset shows in them the band's delay late.
    const auto bleed = sidechainBleed.estimate (bleedHits, settings.scMargin);
    if (! bleed.known)
        return false;
    const auto peakDb = [this] (const std::vector<float>& ring, int64_t begin, int64_t end)
    {
        float peak = 0.0f;
        for (auto k = begin; k < end; ++k)
            peak = std::max (peak, std::abs (ring[(size_t) (k & detectionMask)]));
        return levelToDb (peak);
    };
    // The bleed reaches the main mic up to its path's delay after the sidechain's mic. As for a hit over the
    // sidechain drum's bleed, something else sounds there only at twice the power the bleed gives. The
    // bleed alone must give it: where the drum still rings (a repeat under its boom), the start is the drum's.
    const auto pathDelay = bleedPathSamples();
    const auto bleedDb = bleed.bleedLevelFor (peakDb (sidechainRing, from - pathDelay, to));
    return peakDb (detectionDelay, from, to) < bleedDb + 10.0f * std::log10 (2.0f);
}

void TriggerEngine::learnAttack (int64_t start, float levelDb, int64_t t) noexcept
{
    auto& attack = targetHits.attack;
    const auto length = AttackAligner::templateLengthAt (sampleRate);
    // Only a hit whose attack the ring still holds whole, up to the current sample; an attack learned at
    // another rate gives way to any.
    if ((attack.usableAt (sampleRate) && levelDb < attack.levelDb) || start + length > t + 1)
        return;
    for (int32_t i = 0; i < length; ++i)
        attack.samples[(size_t) i] = monoRing[(size_t) ((start + i) & monoMask)];
    attack.length = length;
    attack.sampleRate = sampleRate;
    attack.levelDb = levelDb;
}

int64_t TriggerEngine::alignOnLearnedAttack (int64_t start, int64_t t) const noexcept
{
    const auto& attack = targetHits.attack;
    // The template must lie in the ring, up to the current sample, wherever it is tried.
    if (! attack.usableAt (sampleRate) || start + attack.length > t + 1)
        return start;
    const auto earliest = std::max (t - delaySamples, lastTriggeredStart + 1);
    return attackAligner.align (monoRing.data(), monoMask, earliest, start, attack);
}

OnsetLocator::Input TriggerEngine::locatorInput() const noexcept
{
    return { monoRing.data(), detectionDelay.data(), monoMask, detectionMask };
}

float TriggerEngine::targetLikeness (const Fingerprint& features, float levelDb, const LevelModel& targetModel) const noexcept
{
    if (settings.detectMode != DetectMode::precise || targetHits.count == 0)
        return similarity (features, profileMean (targetProfile));

    return targetSimilarity (targetHits, targetModel, features, levelDb);
}

float TriggerEngine::bleedLikeness (const Fingerprint& features, float levelDb, const LevelModel& targetModel) const noexcept
{
    // Bleed comes from several drums, whose mean shape sounds like none of them: the closest one counts.
    if (settings.detectMode != DetectMode::precise || bleedHits.count == 0)
        return similarity (features, profileMean (bleedProfile));
    return bleedSimilarity (targetModel, bleedHits, features, levelDb);
}

Mixture TriggerEngine::drumWithBleedMatch (const Fingerprint& features, float levelDb, const LevelModel& targetModel,
                                           float bleedSimilarity) const noexcept
{
    // Far outside the levels the drum was learned at, what it sounds like there is unknown: near the noise
    // floor the shapes of hits and bleed alike are mostly noise.
    if (! withinLearnedReach (targetModel, levelDb))
        return {};
    auto mixture = closestDrumWithBleed (shapeAtLevel (targetModel, levelDb), bleedHits, features, levelDb,
                                         levelSlopes (targetModel));
    if (! (mixture.similarity * 100.0f >= settings.matchAmount && mixture.similarity > bleedSimilarity))
        mixture.similarity = -1.0f;
    return mixture;
}

float TriggerEngine::drumUnderBleedSimilarity (const Mixture& drumWithBleed) noexcept
{
    // With the sidechain's drum silent, the main bleed source cannot be what gives the hit its body, yet a
    // soft stroke under another drum's loud bleed (a floor tom with the ride) sounds more like that bleed
    // than like the drum. It is the drum when the drum together with one learned bleed sound, the drum the
    // larger part, sounds as much like it as the match amount asks and more like it than any learned bleed
    // sound, alone or with another one. The caller weighs the pairs of bleed sounds, which cost the most, last.
    return drumWithBleed.similarity >= 0.0f && drumWithBleed.secondOverFirstDb <= 0.0f ? drumWithBleed.similarity : -1.0f;
}

bool TriggerEngine::louderThanSidechainBleedAlone (float levelDb, float sidechainDb, float fellToDb) const noexcept
{
    // The sidechain's drum is loud, so its bleed can be most of the hit (a snare's in the kick mic). What it
    // gives alone there follows from its own mic's level; with what was still ringing, that is what the hit
    // would be without the drum. Twice that power or more, something else sounds at least as loud as the bleed.
    const auto bleed = sidechainBleed.estimate (bleedHits, settings.scMargin);
    if (! bleed.known)
        return false;
    const auto power = [] (float db) { return std::pow (10.0f, 0.1f * db); };
    const float withoutDrum = power (bleed.bleedLevelFor (sidechainDb)) + power (fellToDb);
    return power (levelDb) >= 2.0f * withoutDrum;
}

bool TriggerEngine::soundsLikeDrumOverSidechainBleed (const Mixture& drumWithBleed, float pairSimilarity) noexcept
{
    // Something louder than the sidechain drum's bleed alone is the drum when the drum with one learned bleed
    // sound sounds as much like the hit as the match amount asks, more than the closest bleed sound, and
    // leaves at most half the difference (as a similarity's exponent) that two bleed sounds together leave:
    // a third drum's bleed is learned too.
    return drumWithBleed.similarity >= 0.0f && (pairSimilarity <= 0.0f || drumWithBleed.similarity >= std::sqrt (pairSimilarity));
}

bool TriggerEngine::drumHeardInBleed (const Mixture& drumWithBleed, float bleedSimilarity) noexcept
{
    // The drum with one learned bleed sound leaves at most half the difference the bleed sound alone leaves.
    return drumWithBleed.similarity >= 0.0f && drumWithBleed.similarity >= std::sqrt (std::max (bleedSimilarity, 0.0f));
}

bool TriggerEngine::bringsFreshTransient (int64_t start) const noexcept
{
    // A new stroke also sets the drum itself ringing anew, so the detection band, the drum's own, rises with
    // it. A kick's boom swinging into its next lobe, 13 ms into the stroke, raises the unfiltered signal out
    // of a zero crossing, and with another drum's bleed its click too, while the band, which holds the boom
    // and lags it, falls.
    const auto input = locatorInput();
    const auto rise = onsetLocator.riseAt (input, start);
    return rise.bodyDb >= freshRiseDb && rise.clickDb >= freshRiseDb
           && onsetLocator.bandRiseAt (input, start, bandDelaySamples()) >= freshRiseDb;
}

bool TriggerEngine::attackBuildsToOnset (int64_t start) const noexcept
{
    // Some strokes open with a slow push that the band's high-pass takes away, and click only a fraction of
    // a millisecond in. The drum's band does not fall where such a stroke begins, and within its first
    // milliseconds it rises as an onset, in the band and in its click, over what came before. A kick's boom
    // swinging into its next lobe falls in the band first, or clicks far less.
    const auto input = locatorInput();
    const auto bandDelay = bandDelaySamples();
    if (onsetLocator.bandRiseAt (input, start, bandDelay) < 0.0f)
        return false;
    const auto onsetDb = block.detection.onsetDb;
    const auto step = toSampleCount (attackStepMs * 0.001 * sampleRate, true);
    for (int k = 1; k <= attackSteps; ++k)
    {
        const auto at = start + k * step;
        const auto rise = onsetLocator.riseAt (input, at);
        if (rise.bodyDb >= freshRiseDb && rise.clickDb >= onsetDb && onsetLocator.bandRiseAt (input, at, bandDelay) >= onsetDb)
            return true;
    }
    return false;
}

bool TriggerEngine::flamIsFresh (int64_t start, int64_t detectTime, int64_t t) noexcept
{
    // A flam's strokes lie further apart than one stroke's own attack, measured between the strokes
    // themselves: their detections may lie further apart than they do (a hi-hat's bleed 7 ms into a ghost
    // note is detected over 8 ms after it). A start placed on another drum's bleed just before the main stroke
    // is judged at the stroke.
    const auto apartFromLast = [this] (int64_t at) { return at - lastTriggeredStart >= block.detection.flamSpacing; };
    if (apartFromLast (start) && (bringsFreshTransient (start) || attackBuildsToOnset (start)))
        return true;
    const auto stroke = strokeAfterBleed (start, detectTime, t);
    return stroke != start && apartFromLast (stroke) && bringsFreshTransient (stroke);
}

bool TriggerEngine::repeatIsFresh (int64_t detectTime, int64_t start, float levelDb, float fellToDb, float fellFromDb) noexcept
{
    // A repeat decided before its search's context after the detection was in hand looks up to where it was.
    if (! bringsSomethingNew (std::min (detectTime, sampleCounter - repeatLocateWait())))
        return false;
    // Far softer than the stroke it follows and rising less than an onset out of that stroke's ringing, it
    // may be the ringing bouncing back (a kick's tail swells again 130 ms on), unless its attack clicks. Two
    // modes beating dive into nulls far deeper than an onset, and swell back out of them toward where the
    // ringing fell from, as both modes decay: it is out of the ringing only above where the ringing stood
    // before it last fell by half an onset.
    const bool farSofter = levelDb < lastStrokeLevelDb - farSofterDb;
    const bool outOfTheRinging = levelDb - fellToDb >= block.detection.onsetDb && levelDb > fellFromDb;
    return ! farSofter || outOfTheRinging
           || onsetLocator.riseAt (locatorInput(), start).clickDb >= freshRiseDb;
}

bool TriggerEngine::bringsSomethingNew (int64_t detectTime) noexcept
{
    // The stroke may have begun up to the band filter's delay before the earliest place its note may go.
    const auto lookBack = repeatStartLead + std::min (bandDelaySamples(), repeatStartLead);
    return onsetLocator.innovationRiseDb (locatorInput(), detectTime - lookBack, detectTime) >= freshRiseDb;
}

double TriggerEngine::lowPassCorner() const noexcept
{
    // With the low-pass off, the detection band is the whole signal: no corner (0).
    if (! (appliedLpf < 19999.0f))
        return 0.0;
    return std::clamp ((double) appliedLpf, 10.0, 0.49 * sampleRate);
}

int64_t TriggerEngine::bodyCycleSamples() const noexcept
{
    // Under the previous stroke's boom, a stroke's body may take a whole cycle of the detection band's
    // highest frequency to rise above it; the band filter's delay comes on top.
    const double corner = lowPassCorner();
    return corner > 0.0 ? toSampleCount (sampleRate / corner) : 0;
}

int64_t TriggerEngine::bleedPathSamples() const noexcept
{
    return toSampleCount (maxBleedPathMs * 0.001 * sampleRate, true);
}

int64_t TriggerEngine::attackFitSpreadSamples() const noexcept
{
    return toSampleCount (attackFitSpreadMs * 0.001 * sampleRate, true);
}

int64_t TriggerEngine::bandDelaySamples() const noexcept
{
    // A fourth-order Butterworth low-pass delays a rise by about 0.42 / corner; without it nothing is delayed.
    const double corner = lowPassCorner();
    return corner > 0.0 ? toSampleCount (0.42 / corner * sampleRate + 0.00025 * sampleRate) : 0;
}

void TriggerEngine::scheduleNote (int64_t time, int velocity) noexcept
{
    const auto length = toSampleCount (std::max ((double) settings.noteLength * 0.001 * sampleRate, 1.0));
    midi.scheduleNote (time, velocity, settings.note, settings.channel, length);
}

void TriggerEngine::serveTestNote (EngineListener& listener) noexcept
{
    if (testNoteVelocity <= 0)
        return;

    // Played at once, without look-ahead: the user pressed a button, there is no hit to line up with.
    scheduleNote (sampleCounter, testNoteVelocity);

    auto event = startEvent (sampleCounter, -100.0f, HitOutcome::testNote);
    event.velocity = testNoteVelocity;
    listener.onHitEvent (event);

    testNoteVelocity = -1;
}

void TriggerEngine::finaliseHit (PendingHit& hit, EngineListener& listener) noexcept
{
    const int64_t t = sampleCounter;
    const int64_t detectTime = hit.detectTime;
    const float levelDb = levelToDb (hit.peak);
    const float sidechainPeak = hit.sidechainPeak;
    const float riseDb = levelToDb (hit.riseRatio);
    const Onset onset = hit.onset;
    const bool located = hit.located;
    const float fellTo = hit.fellTo, fellFrom = hit.fellFrom;
    const int64_t locatedStart = hit.start, frameTime = hit.frameTime;
    detector.release (hit);

    const int64_t start = located ? locatedStart : hitStart (detectTime, earliestStartLead);
    int64_t outputTime = start + delaySamples;
    auto event = startEvent (outputTime, levelDb, HitOutcome::triggered);

    const auto features = computeFeatures (frameTime);
    event.features = features;

    // The learned target's change with level, fitted once for every comparison this hit needs.
    const auto targetModel = settings.detectMode == DetectMode::precise ? levelModel (targetHits) : LevelModel {};
    float targetSimilarity = -1.0f, bleedSimilarity = -1.0f;
    if (targetProfile.count > 0)
    {
        targetSimilarity = targetLikeness (features, levelDb, targetModel);
        event.targetMatch = std::max (targetSimilarity, 0.0f) * 100.0f;
    }
    if (bleedProfile.count > 0)
    {
        bleedSimilarity = bleedLikeness (features, levelDb, targetModel);
        event.bleedMatch = std::max (bleedSimilarity, 0.0f) * 100.0f;
    }

    // A soundcheck plays single strokes: a second one inside the retrigger time is not one to learn, nor
    // worth judging.
    if (learnMode != LearnMode::off && onset == Onset::flam)
        return;

    // A flam's main stroke brings a new transient, which raises the body and the click alike. A drum's
    // own body swelling after its attack (a kick's boom) raises the body alone, bleed the click alone;
    // such a swell is neither learned nor played. A repeat on a ringing drum must bring what the ringing
    // did not foretell: two modes beating in a kick's or a tom's tail swell by 10 dB and more, yet follow
    // their past exactly. A stroke that an earlier hit's note was moved onto, after the bleed before it,
    // is that hit's when this detection's start lies on it or within the spacing of two detections after.
    const bool sameStrokeAgain = start >= strokeMovedOnto && start - strokeMovedOnto < block.detection.minimumSpacing;
    const bool freshStroke = ! sameStrokeAgain
                             && (onset == Onset::rise
                                 || (onset == Onset::flam ? flamIsFresh (start, detectTime, t)
                                                          : repeatIsFresh (detectTime, start, levelDb, levelToDb (fellTo), levelToDb (fellFrom))));
    if (learnMode != LearnMode::off && ! freshStroke)
        return;

    if (learnMode == LearnMode::target)
    {
        // A learned target hit still plays: the user hears what is being learned.
        learn (targetProfile, features);
        targetHits.add ({ levelDb, riseDb, features });
        if (settings.detectMode == DetectMode::precise)
            learnAttack (start, levelDb, t);
        learnedMin = std::min (levelDb, learnedMin);
        learnedMax = std::max (levelDb, learnedMax);
        event.outcome = HitOutcome::learnedTarget;
    }
    else if (learnMode == LearnMode::bleed)
    {
        learn (bleedProfile, features);
        bleedHits.add ({ levelDb, riseDb, features, sidechainPeak > 0.0f ? levelToDb (sidechainPeak) : unheardSidechainDb });
        event.outcome = HitOutcome::learnedBleed;
        listener.onHitEvent (event);
        return;
    }
    else
    {
        // In Precise a hit that the sound match heard as the drum, against learned bleed, is the drum even
        // when another drum's mic is loud at that moment: a ghost note under a hi-hat, a kick with a snare.
        const bool judgedBySound = settings.detectMode == DetectMode::precise && settings.matchEnable
                                   && targetProfile.count > 0 && bleedProfile.count > 0;
        const bool sidechainHeard = settings.scEnable && sidechainPeak > 0.0f;
        const bool sidechainLouder = sidechainHeard && levelToDb (sidechainPeak) - levelDb > settings.scMargin;
        if (settings.matchEnable && targetProfile.count > 0)
        {
            // Two learned bleed sounds together, weighed at most once a hit: they cost the most.
            float pairSimilarity = -2.0f;
            const auto bleedPairSimilarity = [&]
            {
                if (pairSimilarity < -1.5f)
                    pairSimilarity = closestBleedPairSimilarity (bleedHits, features, levelDb, levelSlopes (targetModel));
                return pairSimilarity;
            };
            // The drum with one learned bleed sound, weighed at most once a hit as well.
            std::optional<Mixture> drumWithBleed;
            const auto drumWithBleedMixture = [&]() -> const Mixture&
            {
                if (! drumWithBleed)
                    drumWithBleed = drumWithBleedMatch (features, levelDb, targetModel, bleedSimilarity);
                return *drumWithBleed;
            };
            // Judged by sound, it must also sound more like the drum than like two learned bleed sounds
            // together: a kick with a crash sounds like neither alone, and may sound more like a tom.
            const bool soundsLikeTarget = event.targetMatch >= settings.matchAmount
                                          && (bleedProfile.count == 0 || targetSimilarity >= bleedSimilarity)
                                          && ! (judgedBySound && bleedPairSimilarity() > targetSimilarity);
            const auto soundsLikeDrumUnderBleed = [&]
            {
                const auto underBleed = drumUnderBleedSimilarity (drumWithBleedMixture());
                return underBleed >= 0.0f && underBleed > bleedPairSimilarity();
            };
            const auto soundsLikeDrumWithSidechainsDrum = [&]
            {
                return louderThanSidechainBleedAlone (levelDb, levelToDb (sidechainPeak), levelToDb (fellTo))
                       && soundsLikeDrumOverSidechainBleed (drumWithBleedMixture(), bleedPairSimilarity());
            };
            if (! soundsLikeTarget
                && ! (judgedBySound && sidechainHeard
                      && (sidechainLouder ? soundsLikeDrumWithSidechainsDrum() : soundsLikeDrumUnderBleed())))
            {
                // Heard as the sidechain drum's bleed alone: how loud that bleed is for its own mic's level.
                // A rejected stroke of the drum heard in it (a kick landing with the snare, before that bleed
                // level was known) would make the bleed seem louder, and reject the next such stroke too.
                if (judgedBySound && sidechainLouder && bleedSimilarity * 100.0f >= settings.matchAmount
                    && ! drumHeardInBleed (drumWithBleedMixture(), bleedSimilarity))
                    sidechainBleed.addBleedHit (levelDb, levelToDb (sidechainPeak));
                event.outcome = HitOutcome::rejectedMatch;
                listener.onHitEvent (event);
                return;
            }
        }

        if (sidechainLouder && ! judgedBySound)
        {
            event.outcome = HitOutcome::rejectedSidechain;
            listener.onHitEvent (event);
            return;
        }
    }

    // A second detection that was already pending when an earlier hit triggered; in Precise a flam's
    // main stroke is meant to follow its grace note inside the retrigger time.
    if (onset != Onset::flam && detectTime - detector.lastTriggerTime < block.detection.retriggerSamples)
        return;

    if (! freshStroke)
    {
        event.outcome = HitOutcome::rejectedRetrigger;
        listener.onHitEvent (event);
        return;
    }

    detector.noteTrigger (detectTime, levelDb, settings.dynAmount);
    lastStrokeLevelDb = levelDb;

    if (settings.detectMode == DetectMode::precise)
    {
        auto placed = strokeAfterBleed (start, detectTime, t);
        // Later starts are searched after this one, so the gate's openings stay in time order.
        if (placed != start)
            lastHitStart = strokeMovedOnto = placed;
        // A repeat's attack may hide under the previous stroke's boom, where the search finds only its
        // body; a hit on silence or on a faint tail is placed on its own attack already.
        else if (onset == Onset::repeat)
            placed = alignOnLearnedAttack (start, t);
        lastTriggeredStart = placed;
        outputTime = placed + delaySamples;
        event.time = outputTime;
    }
    event.velocity = hitVelocity (levelDb, settings);

    const auto offset = toSampleCount ((double) settings.midiOffset * 0.001 * sampleRate, true);
    scheduleNote (std::max (t, outputTime + offset), event.velocity);

    // The gate opens on the hit itself, whatever the MIDI offset.
    gate.open (outputTime);

    listener.onHitEvent (event);
}

} // namespace tamberlo
