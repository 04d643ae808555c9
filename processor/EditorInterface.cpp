// The processor's side of the exchange with the editor: requests, published learned state, auto-fit.
#include "TamberloProcessor.h"

namespace tamberlo
{

void TamberloProcessor::applyEditorCommands() noexcept
{
    if (clearTargetRequested.exchange (false))
    {
        engine.targetProfile.clear();
        resetLearnedRange();
    }

    if (clearBleedRequested.exchange (false))
        engine.bleedProfile.clear();

    const int mode = requestedLearnMode.load();
    if (mode != appliedLearnMode)
    {
        // Entering target learning starts a new level range but keeps adding to the same profile.
        if (mode == (int) LearnMode::target)
            resetLearnedRange();
        engine.learnMode = (LearnMode) mode;
        appliedLearnMode = mode;
    }

    const int velocity = testNoteRequest.exchange (-1);
    if (velocity > 0)
        engine.testNoteVelocity = velocity;
}

double TamberloProcessor::getSidechainLateMs() const noexcept
{
    return publishedSidechainLag.load() * 1000.0 / std::max (currentSampleRate.load(), 1.0);
}

juce::String TamberloProcessor::describeLateSidechain() const
{
    const auto lateMs = getSidechainLateMs();
    return lateMs > 0.0 ? "SC late " + juce::String (lateMs, 1) + " ms" : juce::String();
}

void TamberloProcessor::resetLearnedRange() noexcept
{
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
}

bool TamberloProcessor::autoFit()
{
    const float min = publishedLearnedMin.load();
    const float max = publishedLearnedMax.load();
    if (min > max)
        return false;

    const auto setAsGesture = [this] (const char* id, float value)
    {
        if (auto* parameter = parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (-60.0f, 0.0f, value)));
            parameter->endChangeGesture();
        }
    };

    setAsGesture ("threshold", min - 6.0f);
    setAsGesture ("inLow", min - 1.0f);
    setAsGesture ("inHigh", std::max (min + 3.0f, max));
    return true;
}

} // namespace tamberlo
