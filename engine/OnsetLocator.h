#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tamberlo
{

/** Finds the first sample of a detected hit in the input the engine still holds.

    The detector fires where the band-limited envelope has risen far enough, which is some way into the
    hit: the filter's delay, the envelope's rise and, on a soft-headed kick, a quieter first millisecond.
    The hit begins where the signal's energy changes from what came before to what the hit brings. Such a
    change is the split of the samples around the detection into two segments of steady energy that fits
    them best (each segment costs its length times the logarithm of its mean energy).

    The search runs twice. First in the detection band, the part of the spectrum the user chose as this
    drum's, where bleed from other drums is weak: that finds which rise is the hit's, though a little late
    by the band filter's delay. Then, within that delay before it, in the unfiltered signal and in its
    sample-to-sample differences (a beater's or stick's click), which place the start on its sample. A
    repeat's band may change before the repeat does, where the previous stroke's boom swells again just
    ahead of it; the unfiltered signal then changes only after the band.
    Energies far below the hit's own count as one level of silence, so that a quiet room cannot make a
    faint transient look like a big change.

    Both searches measure what the signal brings that its own past did not foretell: each signal is first
    passed through a short linear predictor fitted to the milliseconds before the search. A previous hit's
    ringing (a kick's boom under the next stroke of a double, a tom's tail, hum) follows its past closely
    and drops out, so a stroke landing on it shows as clearly as one landing on silence. */
class OnsetLocator
{
public:
    /** Sizes the work buffers for searches of up to maxSearch samples; allocates. */
    void prepare (double sampleRate, int64_t maxSearch);

    struct Input
    {
        const float* raw = nullptr;   // the mono input
        const float* band = nullptr;  // the detection-filtered signal
        int64_t rawMask = 0, bandMask = 0;
    };

    /** The hit's first sample, in [earliest, detectTime]. Both rings must hold the samples from
        earliest - getContextBefore() to detectTime + getContextAfter(). bandDelay is how far the
        detection filter delays an onset, in samples; bodyLag how much later still the hit's body may
        rise in the band than its attack in the unfiltered signal. */
    int64_t locate (const Input& input, int64_t detectTime, int64_t earliest, int64_t bandDelay, int64_t bodyLag = 0) noexcept;

    /** How much the body (the signal itself) and the click (its sample-to-sample differences) rose at
        `start`: their mean energies in the 1 ms after against the 2 ms before, in dB. */
    struct Rise
    {
        float bodyDb = 0.0f, clickDb = 0.0f;
    };
    Rise riseAt (const Input& input, int64_t start) const noexcept;

    /** How much the detection band rose at `start`: its mean energy from there to 1 ms past the band
        filter's delay, against the 2 ms before, in dB. */
    float bandRiseAt (const Input& input, int64_t start, int64_t bandDelay) const noexcept;
    /** The same from `from` to `to`: the band's mean energy from `to` to 1 ms past the band filter's delay,
        against the 2 ms before `from`, in dB. */
    float bandRiseOver (const Input& input, int64_t from, int64_t to, int64_t bandDelay) const noexcept;

    /** How much of what the signal brings its past did not foretell, at the sample in [from, to] where that
        is most: the mean energy of the unfiltered signal's prediction error in the 1 ms after against the
        2 ms before, in dB, with the predictor fitted to the 4 ms before `from`. A new stroke's attack is
        new; a ringing drum's swell (two modes beating, a tail bouncing back) follows its past and hardly
        rises anywhere. [from, to] may span up to twice the longest search, and the rings must hold what
        locate() needs for a search over it. */
    float innovationRiseDb (const Input& input, int64_t from, int64_t to) noexcept;

    int64_t getContextBefore() const noexcept { return contextBefore + refineSpan + predictorSpan + maxOrder; }
    int64_t getContextAfter() const noexcept { return contextAfter; }
    /** The context after the detection that a search at this rate needs, before prepare(). */
    static int64_t contextAfterAt (double sampleRate) noexcept;

    static constexpr int maxOrder = 8;

    /** Prediction-error filter 1 + a[1] z^-1 + ... + a[order] z^-order; order 0 passes the signal. */
    struct Predictor
    {
        std::array<double, maxOrder + 1> a {};
        int order = 0;
    };

    /** The predictor of the unfiltered signal's order that best foretells x[0, n) from its own past. */
    static Predictor fitSignalPredictor (const double* x, int64_t n) noexcept;

    /** error[i] is the prediction error of x[i], for i in [0, n); x holds the predictor's order of samples
        before x[0]. */
    static void predictionErrors (const double* x, int64_t n, const Predictor& predictor, double* error) noexcept;

    /** Copies ring[from, to) into line as doubles. */
    static void copyToLine (const float* ring, int64_t mask, int64_t from, int64_t to, double* line) noexcept;

    /** How long the predictors' learning span is at this rate, in samples. */
    static int64_t predictorSpanAt (double sampleRate) noexcept;

private:
    /** The predictor that best foretells x[0, n) from its own past within the span. */
    template <int order>
    static Predictor fitPredictor (const double* x, int64_t n) noexcept;

    /** The best split in [first, last] of the region's sums; bands given as one or two sum tables. */
    int64_t bestSplit (int64_t regionStart, int64_t detectTime, int64_t first, int64_t last,
                       const std::vector<double>* const* sums, int numBands) noexcept;

    /** An earlier split, in [earliest, split), where a repeat's click rises before its body. */
    int64_t attackBefore (int64_t regionStart, int64_t split, int64_t earliest) const noexcept;

    /** A repeat's attack on a click: the start of the loudest burst, a click long, of the whitened
        differences in [earliest, split), or split itself when the loudest burst of the search starts within
        a click of it; only a burst that steady noise as loud as the 2 ms before it would hardly ever give
        anywhere in the search. Energies under silence count as silence. */
    std::optional<int64_t> clickAttack (int64_t regionStart, int64_t split, int64_t earliest, double silence) const noexcept;

    /** Sums the energies of the region's sample-to-sample differences in [from, to), whitened by a
        predictor of their own fitted where the other predictors are, into whitenedClickEnergy from `from`
        on; rawLine must hold the region and the span the predictors learn from. */
    void sumWhitenedClicks (int64_t from, int64_t to) noexcept;

    /** Moves the split earlier while the signal before it holds a clear, smaller rise of its own. */
    int64_t riseBefore (int64_t regionStart, int64_t split, int64_t earliest) const noexcept;

    int64_t maxWindow = 0, contextBefore = 0, contextAfter = 0, refineSpan = 0, minimumSegment = 2, predictorSpan = 0;
    std::vector<double> bandEnergy, broadEnergy, clickEnergy, innovationEnergy; // running sums, one more than the region
    std::vector<double> whitenedClickEnergy;                                      // the same, of the whitened differences
    std::vector<double> rawLine, bandLine, rawError, bandError, clickLine, clickError; // the searched signals as straight lines
    std::vector<double> roughCost;                                                // bestSplit's lower bounds, one a candidate
    std::vector<double> blockBound;                                               // and one a block of candidates

    /** The natural logarithm of a positive normal x to within 1e-11, cheaper than std::log; for bounds. */
    double roughLog (double x) const noexcept;
    static constexpr std::size_t numCentres = 32;
    std::array<double, numCentres> logCentre {}, inverseCentre {};
    std::vector<double> logCount;  // log n for every segment length n
};

} // namespace tamberlo
