// The learned attack's alignment: its search leaves lags that cannot win, and must still find what a search of
// every lag finds.
#include "engine/AttackAligner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace tamberlo;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int64_t ringLength = 8192, mask = ringLength - 1;

    /** A stroke: a click (of either polarity), then a decaying 60 Hz boom with a 180 Hz overtone. */
    double stroke (int64_t k, double click = 0.4)
    {
        if (k < 0)
            return 0.0;
        const double t = (double) k / rate;
        return (k < 12 ? click * std::sin (0.9 * (double) k) : 0.0)
               + std::exp (-t / 0.08) * (std::sin (2.0 * M_PI * 60.0 * t) + 0.3 * std::sin (2.0 * M_PI * 180.0 * t));
    }

    double noise (uint32_t& state)
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }

    /** The best start by the definition: every lag's normalised correlation of the whitened take and template. */
    int64_t alignByEveryLag (const std::vector<float>& ring, int64_t earliest, int64_t latest, const AttackTemplate& attack,
                             int64_t length)
    {
        const auto span = OnsetLocator::predictorSpanAt (rate), lags = latest - earliest;
        std::vector<double> line ((size_t) (span + lags + length));
        OnsetLocator::copyToLine (ring.data(), mask, earliest - span, latest + length, line.data());
        const auto predictor = OnsetLocator::fitSignalPredictor (line.data(), span);
        std::vector<double> take ((size_t) (lags + length)), shape ((size_t) length);
        OnsetLocator::predictionErrors (line.data() + span, lags + length, predictor, take.data());
        std::vector<double> templateLine ((size_t) (OnsetLocator::maxOrder + length), 0.0);
        std::copy (attack.samples.begin(), attack.samples.begin() + length, templateLine.begin() + OnsetLocator::maxOrder);
        OnsetLocator::predictionErrors (templateLine.data() + OnsetLocator::maxOrder, length, predictor, shape.data());

        double templateEnergy = 0.0;
        for (const auto x : shape)
            templateEnergy += x * x;
        double bestFit = 0.5;
        int64_t best = latest;
        for (int64_t lag = 0; lag <= lags; ++lag)
        {
            double dot = 0.0, energy = 0.0;
            for (int64_t j = 0; j < length; ++j)
            {
                dot += shape[(size_t) j] * take[(size_t) (lag + j)];
                energy += take[(size_t) (lag + j)] * take[(size_t) (lag + j)];
            }
            const double fit = dot / std::sqrt (energy * templateEnergy);
            if (fit > bestFit)
            {
                bestFit = fit;
                best = earliest + lag;
            }
        }
        return best;
    }
}

TEST (AttackAligner, findsWhatASearchOfEveryLagFinds)
{
    // A loud stroke learned on silence; in the take, a softer one on the previous stroke's boom and room noise,
    // its beater's click reversed, so that its fit builds only as the body comes in. Searches that end well past
    // the stroke, end within a group of four lags of it, hold no stroke at all, or use only the template's
    // first half.
    const auto length = AttackAligner::templateLengthAt (rate);
    AttackTemplate attack;
    for (int32_t i = 0; i < length; ++i)
        attack.samples[(size_t) i] = (float) stroke (i);
    attack.length = length;
    attack.sampleRate = rate;

    constexpr int64_t previous = 1000, start = 2603;
    std::vector<float> ring ((size_t) ringLength);
    uint32_t state = 7;
    for (int64_t k = 0; k < ringLength; ++k)
        ring[(size_t) k] = (float) (stroke (k - previous) + 0.4 * stroke (k - start, -0.4) + 0.004 * noise (state));

    AttackAligner aligner;
    aligner.prepare (rate, 1200);
    struct Case
    {
        const char* name;
        int64_t earliest, latest, length;
        bool holdsStroke;
    };
    for (const auto c : { Case { "well past it", 2000, 3200, length, true }, Case { "just past it", 2300, 2606, length, true },
                          Case { "before it", 1900, 2400, length, false }, Case { "half the template", 2100, 3000, length / 2, true } })
    {
        SCOPED_TRACE (c.name);
        const auto found = aligner.align (ring.data(), mask, c.earliest, c.latest, attack, c.length);
        EXPECT_EQ (found, alignByEveryLag (ring, c.earliest, c.latest, attack, c.length));
        if (c.holdsStroke)
            EXPECT_NEAR ((double) found, (double) start, 0.00025 * rate);
        else
            EXPECT_EQ (found, c.latest);
    }
}
