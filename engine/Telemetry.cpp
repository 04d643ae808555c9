#include "Telemetry.h"

namespace tamberlo
{

const char* hitOutcomeText (uint8_t outcome) noexcept
{
    switch (outcome)
    {
        case 0: return "TRIGGERED";
        case 1: return "LEARNED AS TARGET";
        case 2: return "LEARNED AS BLEED";
        case 3: return "REJECTED: SOUND MATCH";
        case 4: return "REJECTED: SIDECHAIN BLEED";
        case 5: return "REJECTED: RETRIGGER";
        case 6: return "TEST NOTE";
        default: return "";
    }
}

} // namespace tamberlo
