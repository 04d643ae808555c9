#pragma once

#include <cstdint>

namespace tamberlo
{

/** The path by which the sidechain's drum bleeds into the main microphone, in the detection band.

    The sidechain's mic hears its drum first; the main mic hears the same drum a little later and quieter,
    through the air between them. In the detection band, which both signals pass, that bleed is close to
    the sidechain's band delayed and scaled. Where the bleed is most of what the main mic holds, the delay
    and gain that fit it best predict it sample by sample, and what the prediction leaves is the main
    drum's own, even a stroke that adds only a decibel or two to the bleed. */
struct SidechainBleedPath
{
    int64_t lag = 0;         // how many samples the main mic hears the sidechain's drum later
    double gain = 0.0;       // the bleed's level against the sidechain's, signed: a mic may face the other way
    double explained = 0.0;  // the share of the main band's power the prediction explains, from 0 to 1

    /** The path of 1 to maxLag samples that best predicts main[from, to) from the sidechain; both rings
        share `mask` and hold from from - maxLag to to. */
    static SidechainBleedPath fit (const float* main, const float* sidechain, int64_t mask, int64_t from, int64_t to,
                                   int64_t maxLag) noexcept;

    /** Writes main[k] less the predicted bleed into out[k], for k in [from, to); all three rings share `mask`. */
    void cancel (const float* main, const float* sidechain, float* out, int64_t mask, int64_t from, int64_t to) const noexcept;
};

} // namespace tamberlo
