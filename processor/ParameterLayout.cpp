/*
 * Builds the parameter layout from paramTable, in table order. It makes each parameter from its
 * entry's kind (float, bool, int or choice). Consecutive entries of the same group go into one
 * parameter group, and entries with no group go straight into the layout. Every parameter gets
 * version hint 1 in its ID.
 */
#include "ParameterLayout.h"

namespace tamberlo
{

namespace
{
    juce::NormalisableRange<float> makeRange (const ParamRange& entry)
    {
        // A skewed range puts its centre value at the normalised midpoint.
        juce::NormalisableRange<float> range (entry.start, entry.end, entry.interval);
        if (entry.skewed)
            range.setSkewForCentre (entry.centre);
        return range;
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& entry)
    {
        const juce::ParameterID id { entry.key, 1 };
        const auto& values = entry.values;

        switch (values.kind)
        {
            case ParamValues::Kind::real:
            {
                auto attributes = juce::AudioParameterFloatAttributes()
                                      .withLabel (values.label)
                                      .withStringFromValueFunction ([text = values.realText] (float v, int) { return text (v); });
                return std::make_unique<juce::AudioParameterFloat> (id, entry.name, makeRange (values.range),
                                                                    values.defaultValue, attributes);
            }
            case ParamValues::Kind::toggle:
                // The switch is on by default when the table's default is above 0.5.
                return std::make_unique<juce::AudioParameterBool> (id, entry.name, values.defaultValue > 0.5f);
            case ParamValues::Kind::whole:
            {
                auto attributes = juce::AudioParameterIntAttributes();
                // A text function is attached only when the table gives one; otherwise JUCE's
                // default text is used.
                if (values.wholeText != nullptr)
                    attributes = attributes.withStringFromValueFunction ([text = values.wholeText] (int v, int) { return text (v); });
                return std::make_unique<juce::AudioParameterInt> (id, entry.name, (int) values.range.start,
                                                                  (int) values.range.end, (int) values.defaultValue,
                                                                  attributes);
            }
            case ParamValues::Kind::choice:
            {
                juce::StringArray names;
                // Names run from index 0 to range.end inclusive, so an end of 2 gives three
                // choices.
                for (int i = 0; i <= (int) values.range.end; ++i)
                    names.add (values.choiceNames[i]);
                return std::make_unique<juce::AudioParameterChoice> (id, entry.name, names, (int) values.defaultValue);
            }
        }
        // Reached only for a kind outside the switch's cases: it asserts in debug builds and
        // returns a null parameter.
        jassertfalse;
        return {};
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // JUCE lists a layout's parameters in the order they were added, groups flattened in place.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    std::unique_ptr<juce::AudioProcessorParameterGroup> group;
    auto groupOfRun = ParamGroup::none;

    for (const auto& entry : paramTable)
    {
        // A change of group closes the current run, adding its finished group to the layout before
        // the next one opens.
        if (entry.group != groupOfRun)
        {
            if (group != nullptr)
                layout.add (std::move (group));
            if (entry.group != ParamGroup::none)
            {
                const auto& names = paramGroups[(size_t) entry.group];
                group = std::make_unique<juce::AudioProcessorParameterGroup> (names.id, names.name, "|");
            }
            groupOfRun = entry.group;
        }

        // While a group is open, entries go into it; otherwise they go straight into the layout.
        if (group != nullptr)
            group->addChild (makeParameter (entry));
        else
            layout.add (makeParameter (entry));
    }

    // The last run's group is still open after the loop and is added here.
    if (group != nullptr)
        layout.add (std::move (group));
    return layout;
}

} // namespace tamberlo
