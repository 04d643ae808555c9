#include "ParameterRefs.h"

namespace tamberlo
{

ParameterRefs::ParameterRefs (juce::AudioProcessorValueTreeState& parameters)
{
    const auto lookup = [&parameters] (Value& ref, const char* id)
    {
        ref = parameters.getRawParameterValue (id);
        jassert (ref != nullptr);
    };

#define TAMBERLO_LOOKUP(name) lookup (name, #name);
    TAMBERLO_LOOKUP (threshold) TAMBERLO_LOOKUP (sensitivity) TAMBERLO_LOOKUP (retrigger)
    TAMBERLO_LOOKUP (dynAmount) TAMBERLO_LOOKUP (dynRelease) TAMBERLO_LOOKUP (hpf) TAMBERLO_LOOKUP (lpf)
    TAMBERLO_LOOKUP (matchEnable) TAMBERLO_LOOKUP (matchAmount) TAMBERLO_LOOKUP (scEnable) TAMBERLO_LOOKUP (scMargin)
    TAMBERLO_LOOKUP (inLow) TAMBERLO_LOOKUP (inHigh) TAMBERLO_LOOKUP (velMin) TAMBERLO_LOOKUP (velMax)
    TAMBERLO_LOOKUP (velCurve) TAMBERLO_LOOKUP (note) TAMBERLO_LOOKUP (channel) TAMBERLO_LOOKUP (noteLength)
    TAMBERLO_LOOKUP (midiOffset) TAMBERLO_LOOKUP (midiThru) TAMBERLO_LOOKUP (gateEnable) TAMBERLO_LOOKUP (gateAttack)
    TAMBERLO_LOOKUP (gateHold) TAMBERLO_LOOKUP (gateRelease) TAMBERLO_LOOKUP (gateRange) TAMBERLO_LOOKUP (compEnable)
    TAMBERLO_LOOKUP (compThreshold) TAMBERLO_LOOKUP (compRatio) TAMBERLO_LOOKUP (compAttack)
    TAMBERLO_LOOKUP (compRelease) TAMBERLO_LOOKUP (compKnee) TAMBERLO_LOOKUP (compMakeup)
    TAMBERLO_LOOKUP (outputMode) TAMBERLO_LOOKUP (mix) TAMBERLO_LOOKUP (outputGain)
    TAMBERLO_LOOKUP (detectMode)
#undef TAMBERLO_LOOKUP
}

EngineSettings ParameterRefs::snapshot() const noexcept
{
    const auto real = [] (Value v) { return v->load (std::memory_order_relaxed); };
    const auto flag = [&real] (Value v) { return real (v) > 0.5f; };
    const auto whole = [&real] (Value v) { return (int32_t) real (v); };

    EngineSettings s;
    s.threshold = real (threshold);
    s.sensitivity = real (sensitivity);
    s.retrigger = real (retrigger);
    s.dynAmount = real (dynAmount);
    s.dynRelease = real (dynRelease);
    s.hpf = real (hpf);
    s.lpf = real (lpf);
    s.matchEnable = flag (matchEnable);
    s.matchAmount = real (matchAmount);
    s.scEnable = flag (scEnable);
    s.scMargin = real (scMargin);
    s.inLow = real (inLow);
    s.inHigh = real (inHigh);
    s.velMin = whole (velMin);
    s.velMax = whole (velMax);
    s.velCurve = real (velCurve);
    s.note = whole (note);
    s.channel = whole (channel);
    s.noteLength = real (noteLength);
    s.midiOffset = real (midiOffset);
    s.gateEnable = flag (gateEnable);
    s.gateAttack = real (gateAttack);
    s.gateHold = real (gateHold);
    s.gateRelease = real (gateRelease);
    s.gateRange = real (gateRange);
    s.compEnable = flag (compEnable);
    s.compThreshold = real (compThreshold);
    s.compRatio = real (compRatio);
    s.compAttack = real (compAttack);
    s.compRelease = real (compRelease);
    s.compKnee = real (compKnee);
    s.compMakeup = real (compMakeup);
    s.outputMode = whole (outputMode);
    s.outputGain = real (outputGain);
    s.mix = real (mix);
    s.detectMode = (DetectMode) whole (detectMode);
    return s;
}

} // namespace tamberlo
