/*
 * Maps each hit outcome to the fixed upper-case label the editor shows, returned as a string
 * literal.
 */
#include "Telemetry.h"

namespace tamberlo
{

const char* hitOutcomeText (HitOutcome outcome) noexcept
{
    switch (outcome)
    {
        case HitOutcome::triggered:         return "TRIGGERED";
        case HitOutcome::learnedTarget:     return "LEARNED AS TARGET";
        case HitOutcome::learnedBleed:      return "LEARNED AS BLEED";
        case HitOutcome::rejectedMatch:     return "REJECTED: SOUND MATCH";
        case HitOutcome::rejectedSidechain: return "REJECTED: SIDECHAIN BLEED";
        case HitOutcome::rejectedRetrigger: return "REJECTED: RETRIGGER";
        case HitOutcome::testNote:          return "TEST NOTE";
    }
    // Every enumerator returns above, so only an out-of-range cast value reaches here.
    return "";
}

} // namespace tamberlo
