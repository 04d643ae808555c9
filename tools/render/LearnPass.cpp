/*
 * Holds a learn mode on through the editor link for one runner pass, then turns it off and returns
 * that pass's counts.
 */
#include "LearnPass.h"

namespace tamberlo
{

HitCounts learnFrom (TamberloProcessor& processor, HostRunner& runner, AudioFile& material, LearnMode mode,
                     AudioFile* sidechain)
{
    processor.getEditorLink().requestLearnMode (mode);
    const auto counts = runner.run (material, sidechain, {});
    processor.getEditorLink().requestLearnMode (LearnMode::off);
    return counts;
}

} // namespace tamberlo
