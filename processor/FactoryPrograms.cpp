#include "FactoryPrograms.h"
#include "TamberloProcessor.h"

namespace tamberlo
{

const std::vector<FactoryProgram>& getFactoryPrograms()
{
    static const std::vector<FactoryProgram> programs {
        { "Default", {} },
        { "Kick In", { { "threshold", -24 }, { "hpf", 20 }, { "lpf", 180 }, { "retrigger", 60 }, { "note", 36 },
                       { "gateHold", 120 }, { "gateRelease", 150 }, { "inLow", -36 }, { "inHigh", -4 } } },
        { "Kick Out / Sub", { { "threshold", -22 }, { "hpf", 20 }, { "lpf", 120 }, { "retrigger", 70 }, { "note", 36 },
                              { "gateHold", 160 }, { "gateRelease", 220 } } },
        { "Snare Top", { { "threshold", -26 }, { "hpf", 150 }, { "lpf", 9000 }, { "retrigger", 40 }, { "dynAmount", 30 },
                         { "note", 38 }, { "gateHold", 90 }, { "gateRelease", 130 }, { "sensitivity", 60 } } },
        { "Snare Bottom", { { "threshold", -28 }, { "hpf", 350 }, { "lpf", 12000 }, { "retrigger", 40 }, { "note", 38 },
                            { "gateHold", 70 }, { "gateRelease", 100 } } },
        { "Rack Tom", { { "threshold", -28 }, { "hpf", 70 }, { "lpf", 1500 }, { "retrigger", 60 }, { "dynAmount", 40 },
                        { "note", 48 }, { "gateHold", 200 }, { "gateRelease", 350 } } },
        { "Floor Tom", { { "threshold", -28 }, { "hpf", 45 }, { "lpf", 900 }, { "retrigger", 70 }, { "dynAmount", 40 },
                         { "note", 41 }, { "gateHold", 250 }, { "gateRelease", 450 } } },
        { "Overheads -> Kick", { { "threshold", -20 }, { "hpf", 20 }, { "lpf", 100 }, { "retrigger", 80 },
                                 { "sensitivity", 40 }, { "note", 36 }, { "outputMode", 2 } } },
        { "Live / Tight Gate", { { "threshold", -30 }, { "gateAttack", 0.1f }, { "gateHold", 40 }, { "gateRelease", 60 },
                                 { "retrigger", 30 } } },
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
    return juce::isPositiveAndBelow (index, (int) programs.size()) ? programs[(size_t) index].name : juce::String();
}

void TamberloProcessor::setCurrentProgram (int index)
{
    const auto& programs = getFactoryPrograms();
    if (! juce::isPositiveAndBelow (index, (int) programs.size()))
        return;

    currentProgram = index;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& entry : programs[(size_t) index].entries)
        if (auto* parameter = parameters.getParameter (entry.parameterId))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (entry.value));
}

} // namespace tamberlo
