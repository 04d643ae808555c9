#include "ParameterRefs.h"

namespace tamberlo
{

namespace
{
    /** Writes one raw value into the field it feeds, converted by the field's type. */
    struct Feed
    {
        EngineSettings& settings;
        float raw;

        void operator() (std::monostate) const noexcept {}
        void operator() (float EngineSettings::*field) const noexcept   { settings.*field = raw; }
        void operator() (bool EngineSettings::*field) const noexcept    { settings.*field = raw > 0.5f; }
        void operator() (int32_t EngineSettings::*field) const noexcept { settings.*field = (int32_t) raw; }

        template <typename Enum>
        void operator() (Enum EngineSettings::*field) const noexcept    { settings.*field = (Enum) (int32_t) raw; }
    };
}

ParameterRefs::ParameterRefs (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& spec : paramTable)
    {
        values[(size_t) spec.id] = parameters.getRawParameterValue (spec.key);
        jassert (values[(size_t) spec.id] != nullptr);
    }
}

EngineSettings ParameterRefs::snapshot() const noexcept
{
    EngineSettings settings;
    for (const auto& spec : paramTable)
        std::visit (Feed { settings, values[(size_t) spec.id]->load (std::memory_order_relaxed) }, spec.field);
    return settings;
}

} // namespace tamberlo
