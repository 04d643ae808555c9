#include "LearnPass.h"

namespace tamberlo
{

HitCounts learnFrom (TamberloProcessor& processor, HostRunner& runner, AudioFile& material, LearnMode mode)
{
    processor.requestedLearnMode = (int) mode;
    const auto counts = runner.run (material, nullptr, {});
    processor.requestedLearnMode = (int) LearnMode::off;
    return counts;
}

} // namespace tamberlo
