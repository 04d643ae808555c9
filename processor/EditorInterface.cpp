// The processor's side of the exchange with the editor: requests, published learned state, auto-fit.
#include "TamberloProcessor.h"
#include "engine/PreciseFit.h"

namespace tamberlo
{

// Takes each editor request once, since exchange clears it; the clears run before the learn-mode
// change and the test note.
void TamberloProcessor::applyEditorCommands() noexcept
{
    if (clearTargetRequested.exchange (false))
    {
        engine.targetProfile.clear();
        engine.targetHits.clear();
        resetLearnedRange();
    }

    if (clearBleedRequested.exchange (false))
    {
        engine.bleedProfile.clear();
        engine.bleedHits.clear();
    }

    // Compared with the last applied mode so the range reset happens on a change of mode only, not
    // on every block.
    const int mode = requestedLearnMode.load();
    if (mode != appliedLearnMode)
    {
        // Entering target learning starts a new level range but keeps adding to the same profile.
        if (mode == (int) LearnMode::target)
            resetLearnedRange();
        engine.learnMode = (LearnMode) mode;
        appliedLearnMode = mode;
    }

    // The exchange leaves -1 behind, so each requested test note is handed to the engine once;
    // non-positive values are ignored.
    const int velocity = testNoteRequest.exchange (-1);
    if (velocity > 0)
        engine.testNoteVelocity = velocity;
}

double TamberloProcessor::getSidechainLateMs() const noexcept
{
    // Converts the lag from samples to ms; the max guards a zero rate. E.g. 96 samples at 48000 Hz
    // gives 2 ms.
    return publishedSidechainLag.load() * 1000.0 / std::max (currentSampleRate.load(), 1.0);
}

juce::String TamberloProcessor::describeLateSidechain() const
{
    const auto lateMs = getSidechainLateMs();
    // An empty string when the sidechain is not late, so nothing is shown.
    return lateMs > 0.0 ? "SC late " + juce::String (lateMs, 1) + " ms" : juce::String();
}

void TamberloProcessor::resetLearnedRange() noexcept
{
    // 100 above -100 makes an empty range (min > max), which autoFit reads as nothing learned.
    engine.learnedMin = 100.0f;
    engine.learnedMax = -100.0f;
    publishedLearnedMin = 100.0f;
    publishedLearnedMax = -100.0f;
}

void TamberloProcessor::publishSummary (const SoundProfile& profile, ProfileSummary& summary)
{
    for (size_t i = 0; i < (size_t) numBands; ++i)
        summary.mean[i] = profile.count > 0 ? profile.sum[i] / (float) profile.count : 0.0f;
    summary.count = profile.count;
}

void TamberloProcessor::publishProfiles() noexcept
{
    // Recomputed only when the count changed since the last publish.
    if (lastPublishedTargetCount != engine.targetProfile.count)
    {
        publishSummary (engine.targetProfile, publishedTarget);
        lastPublishedTargetCount = engine.targetProfile.count;
    }

    if (lastPublishedBleedCount != engine.bleedProfile.count)
    {
        publishSummary (engine.bleedProfile, publishedBleed);
        lastPublishedBleedCount = engine.bleedProfile.count;
    }

    publishedLearnedMin = engine.learnedMin;
    publishedLearnedMax = engine.learnedMax;

    publishLearnedHits();
}

void TamberloProcessor::publishLearnedHits() noexcept
{
    // A hit added to a full ring leaves the count as it was but moves the ring's next position.
    const auto stamp = [] (const LearnedHits& hits) { return hits.count * LearnedHits::capacity + hits.next; };
    // Skips the copy when neither ring's stamp changed since the last publish.
    if (stamp (engine.targetHits) == lastPublishedTargetHits && stamp (engine.bleedHits) == lastPublishedBleedHits)
        return;

    // A try-lock, so the audio thread never waits; the stamps move only after a copy, so a skipped
    // publish is retried.
    const juce::SpinLock::ScopedTryLockType lock (learnedHitsLock);
    if (! lock.isLocked())
        return; // being read for a saved state: publish at the next block

    publishedTargetHits = engine.targetHits;
    publishedBleedHits = engine.bleedHits;
    lastPublishedTargetHits = stamp (engine.targetHits);
    lastPublishedBleedHits = stamp (engine.bleedHits);
}

bool TamberloProcessor::autoFit()
{
    // Precise mode fits from the learned hits first; when that fit fails, the learned level range
    // is used instead.
    if ((DetectMode) (int) parameterRefs[ParamId::detectMode].load() == DetectMode::precise && preciseAutoFit())
        return true;

    const float min = publishedLearnedMin.load();
    const float max = publishedLearnedMax.load();
    if (min > max)
        return false;

    // Learned -30 to -12 dB gives threshold -36, inLow -31, inHigh -12; with max -29, inHigh
    // becomes -27, keeping the input range at least 4 dB wide.
    setAsGesture (ParamId::threshold, min - 6.0f);
    setAsGesture (ParamId::inLow, min - 1.0f);
    setAsGesture (ParamId::inHigh, std::max (min + 3.0f, max));
    return true;
}

void TamberloProcessor::setAsGesture (ParamId id, float value)
{
    // Threshold and input range run from -60 to 0 dB: what a fit asks beyond is held at the range's ends.
    if (auto* parameter = parameters.getParameter (keyOf (id)))
    {
        const auto& range = parameter->getNormalisableRange();
        // The begin and end gesture calls bracket a single change, so a host records it as one
        // edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (range.start, range.end, value)));
        parameter->endChangeGesture();
    }
}

bool TamberloProcessor::preciseAutoFit()
{
    LearnedHits target, bleed;
    {
        // Copied under the lock so the fit works on a stable snapshot while the audio thread's
        // try-lock skips publishing.
        const juce::SpinLock::ScopedLockType lock (learnedHitsLock);
        target = publishedTargetHits;
        bleed = publishedBleedHits;
    }

    const bool matchEnabled = parameterRefs[ParamId::matchEnable].load() > 0.5f;
    PreciseFit fit;
    if (! fitFromLearnedHits (target, bleed, matchEnabled, parameterRefs[ParamId::matchAmount].load(), fit))
        return false;

    setAsGesture (ParamId::threshold, fit.threshold);
    setAsGesture (ParamId::inLow, fit.inLow);
    setAsGesture (ParamId::inHigh, fit.inHigh);
    setAsGesture (ParamId::sensitivity, fit.sensitivity);
    // A fit can switch matching on but never switches it off.
    if (fit.matchEnable)
        setAsGesture (ParamId::matchEnable, 1.0f);
    return true;
}

} // namespace tamberlo
