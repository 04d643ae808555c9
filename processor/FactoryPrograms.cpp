/*
 * Defines the nine factory programs and the processor's program interface built on them. Each
 * program lists only the values it changes, in each parameter's own units. setCurrentProgram first
 * resets every ranged parameter to its default and then applies the entries, so loading a program
 * undoes the previous one. The list is built on the first call and shared after that.
 */
#include "FactoryPrograms.h"
#include "TamberloProcessor.h"

namespace tamberlo
{

const std::vector<FactoryProgram>& getFactoryPrograms()
{
    using P = ParamId;
    // The values are in each parameter's own units and are normalised when applied. "Default" has
    // no entries, so choosing it only resets.
    static const std::vector<FactoryProgram> programs {
        { "Default", {} },
        { "Kick In", { { P::threshold, -24 }, { P::hpf, 20 }, { P::lpf, 180 }, { P::retrigger, 60 }, { P::note, 36 },
                       { P::gateHold, 120 }, { P::gateRelease, 150 }, { P::inLow, -36 }, { P::inHigh, -4 } } },
        { "Kick Out / Sub", { { P::threshold, -22 }, { P::hpf, 20 }, { P::lpf, 120 }, { P::retrigger, 70 }, { P::note, 36 },
                              { P::gateHold, 160 }, { P::gateRelease, 220 } } },
        { "Snare Top", { { P::threshold, -26 }, { P::hpf, 150 }, { P::lpf, 9000 }, { P::retrigger, 40 }, { P::dynAmount, 30 },
                         { P::note, 38 }, { P::gateHold, 90 }, { P::gateRelease, 130 }, { P::sensitivity, 60 } } },
        { "Snare Bottom", { { P::threshold, -28 }, { P::hpf, 350 }, { P::lpf, 12000 }, { P::retrigger, 40 }, { P::note, 38 },
                            { P::gateHold, 70 }, { P::gateRelease, 100 } } },
        { "Rack Tom", { { P::threshold, -28 }, { P::hpf, 70 }, { P::lpf, 1500 }, { P::retrigger, 60 }, { P::dynAmount, 40 },
                        { P::note, 48 }, { P::gateHold, 200 }, { P::gateRelease, 350 } } },
        { "Floor Tom", { { P::threshold, -28 }, { P::hpf, 45 }, { P::lpf, 900 }, { P::retrigger, 70 }, { P::dynAmount, 40 },
                         { P::note, 41 }, { P::gateHold, 250 }, { P::gateRelease, 450 } } },
        { "Overheads -> Kick", { { P::threshold, -20 }, { P::hpf, 20 }, { P::lpf, 100 }, { P::retrigger, 80 },
                                 { P::sensitivity, 40 }, { P::note, 36 }, { P::outputMode, 2 } } },
        { "Live / Tight Gate", { { P::threshold, -30 }, { P::gateAttack, 0.1f }, { P::gateHold, 40 }, { P::gateRelease, 60 },
                                 { P::retrigger, 30 } } },
    };
    return programs;
}

int TamberloProcessor::getNumPrograms()
{
    return (int) getFactoryPrograms().size();
}

const juce::String TamberloProcessor::getProgramName (int index)
{
    const auto& programs = getFactoryPrograms();
    // An out-of-range index gives an empty name.
    return juce::isPositiveAndBelow (index, (int) programs.size()) ? programs[(size_t) index].name : juce::String();
}

void TamberloProcessor::setCurrentProgram (int index)
{
    const auto& programs = getFactoryPrograms();
    // An out-of-range index is ignored and leaves currentProgram unchanged.
    if (! juce::isPositiveAndBelow (index, (int) programs.size()))
        return;

    currentProgram = index;

    // Reset first, so values from the previous program don't carry over. dynamic_cast skips
    // parameters that have no range, and each change notifies the host on its own.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& entry : programs[(size_t) index].entries)
        if (auto* parameter = parameters.getParameter (keyOf (entry.parameter)))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (entry.value));
}

} // namespace tamberlo
