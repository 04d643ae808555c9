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

    // The table is known at compile time, so each entry's field is picked there: the snapshot compiles to
    // one load and one store per parameter, 10 ns for all 37 in tamberlo_plugin_bench (the hand-written
    // version of 36: 9.4 ns), where a loop that dispatched at run time took 50 ns.
    template <size_t index>
    void feed (EngineSettings& settings, const std::atomic<float>* value) noexcept
    {
        constexpr auto& field = paramTable[index].field;
        Feed { settings, value->load (std::memory_order_relaxed) } (std::get<field.index()> (field));
    }

    template <size_t... indices>
    EngineSettings snapshotOf (const std::array<std::atomic<float>*, numParams>& values,
                               std::index_sequence<indices...>) noexcept
    {
        EngineSettings settings;
        (feed<indices> (settings, values[indices]), ...);
        return settings;
    }
}

ParameterRefs::ParameterRefs (juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& entry : paramTable)
    {
        values[(size_t) entry.id] = parameters.getRawParameterValue (entry.key);
        jassert (values[(size_t) entry.id] != nullptr);
    }
}

EngineSettings ParameterRefs::snapshot() const noexcept
{
    return snapshotOf (values, std::make_index_sequence<numParams>());
}

} // namespace tamberlo
