#pragma once

#include <cstdint>
#include <vector>

namespace tamberlo
{

/** The path by which the sidechain's drum bleeds into the main microphone, in the detection band.

    The sidechain's mic hears its drum first; the main mic hears the same drum a little later and quieter,
    through the air between them. In the detection band, which both signals pass, that bleed is close to
    the sidechain's band delayed and scaled. Where the bleed is most of what is new in the main mic, the
    delay and gain that fit it best predict it sample by sample, and what the prediction leaves is the main
    drum's own, even a stroke that adds only a decibel or two to the bleed. */
struct SidechainBleedPath
{
    int64_t lag = 0;         // how many samples later the main mic hears the sidechain's drum
    double gain = 0.0;       // the bleed's level against the sidechain's, signed: a mic may face the other way
    double explained = 0.0;  // the share of what is new in the main band that the prediction explains, 0 to 1

    /** Writes main[k] less the predicted bleed into out[k], for k in [from, to); all three rings share `mask`. */
    void cancel (const float* main, const float* sidechain, float* out, int64_t mask, int64_t from, int64_t to) const noexcept;
};

/** Fits the sidechain's bleed path over a short window of the main band.

    What rang on in the main band before the window (a tom's tail) is no part of the bleed: both signals
    pass one short linear predictor fitted to the main band just before the window, so that the ringing
    drops out and what is new remains. A filter shared by both leaves the path between them as it was. */
class SidechainBleedFinder
{
public:
    /** Sizes the work buffers for windows of up to maxWindow samples and paths of up to maxLag; allocates. */
    void prepare (double sampleRate, int64_t maxWindow, int64_t maxLag);

    /** The path of 1 to maxLag samples that best predicts main[from, to) (at most maxWindow of it) from the
        sidechain. Both rings share `mask` and hold from the predictor's span before `from`, and from maxLag
        and the predictor's order before it on the sidechain, up to `to`. */
    SidechainBleedPath find (const float* main, const float* sidechain, int64_t mask, int64_t from, int64_t to) const noexcept;

private:
    int64_t predictorSpan = 0, maxWindow = 0, maxLag = 0;
    mutable std::vector<double> mainLine, mainError, sidechainLine, sidechainError;
};

} // namespace tamberlo
