#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tamberlo
{

/** A fixed starting point: a name and the parameter values (in their own units) it sets over the defaults. */
struct FactoryProgram
{
    struct Entry
    {
        ParamId parameter;
        float value;
    };

    juce::String name;
    std::vector<Entry> entries;
};

/** The nine programs, built once and kept until the module unloads. */
const std::vector<FactoryProgram>& getFactoryPrograms();

} // namespace tamberlo
