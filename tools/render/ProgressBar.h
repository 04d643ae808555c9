#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>

namespace tamberlo
{

// Files shorter than this finish before a progress bar would be worth drawing.
constexpr double progressFromSeconds = 5.0;

/** A one-line progress bar redrawn in place, for a terminal only. */
class ProgressBar
{
public:
    ProgressBar (std::ostream& streamToUse, bool enabled) : stream (streamToUse), active (enabled) {}
    ~ProgressBar() { if (active && drawn) stream << "\r" << std::string (60, ' ') << "\r" << std::flush; }

    void show (double fraction)
    {
        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (! active || percent == lastPercent)
            return;
        lastPercent = percent;
        drawn = true;
        const int filled = percent * width / 100;
        stream << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), '.')
               << "] " << percent << "%" << std::flush;
    }

private:
    static constexpr int width = 40;
    std::ostream& stream;
    const bool active;
    bool drawn = false;
    int lastPercent = -1;
};

} // namespace tamberlo
