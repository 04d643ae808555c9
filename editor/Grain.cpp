#include "Grain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tamberlo
{

juce::Image makeGrain (float scale)
{
    constexpr int logicalWidth = grainWidth, logicalHeight = grainHeight;
    const auto width = std::max (1, juce::roundToInt ((float) logicalWidth * scale));
    const auto height = std::max (1, juce::roundToInt ((float) logicalHeight * scale));
    const auto twoPi = juce::MathConstants<float>::twoPi;

    // A wave of whole frequency f at device column x has the phase 2 pi (f x mod width) / width: the sines
    // and cosines of each frequency the recipe uses, tabled once for a period, serve every row's waves, each
    // shifted by its row's phase.
    constexpr int highestFrequency = 11;
    std::vector<float> sines ((size_t) width), cosines ((size_t) width);
    for (int k = 0; k < width; ++k)
    {
        const auto angle = juce::MathConstants<double>::twoPi * k / width;
        sines[(size_t) k] = (float) std::sin (angle);
        cosines[(size_t) k] = (float) std::cos (angle);
    }

    std::vector<std::vector<float>> sinesOf (highestFrequency + 1), cosinesOf (highestFrequency + 1);
    for (int f = 1; f <= highestFrequency; ++f)
    {
        sinesOf[(size_t) f].resize ((size_t) width);
        cosinesOf[(size_t) f].resize ((size_t) width);
        for (int x = 0, k = 0; x < width; ++x, k = (k + f) % width)
        {
            sinesOf[(size_t) f][(size_t) x] = sines[(size_t) k];
            cosinesOf[(size_t) f][(size_t) x] = cosines[(size_t) k];
        }
    }

    std::vector<int> logicalColumn ((size_t) width);
    for (int x = 0; x < width; ++x)
        logicalColumn[(size_t) x] = x * logicalWidth / width;

    juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    jassert (pixels.pixelStride == (int) sizeof (juce::PixelARGB));

    // The draw order from the generator is part of the look: changing it changes every panel.
    juce::Random random (1728237);
    float previousRowBase = 0.0f;
    std::vector<float> noise ((size_t) logicalWidth), smooth ((size_t) width);
    int deviceRow = 0;

    // The recipe's fractions never pass 0.32; a negative one gives 0.
    const auto alphaByte = [] (float fraction) { return (juce::uint8) std::max (0, juce::roundToInt (fraction * 255.0f)); };

    for (int y = 0; y < logicalHeight; ++y)
    {
        const float rowBase = (random.nextFloat() - 0.5f) * 0.8f + previousRowBase * 0.3f;
        const float scratch = random.nextFloat() < 0.03f ? 0.45f : 0.0f;
        const float phase1 = random.nextFloat() * twoPi;
        const float phase2 = random.nextFloat() * twoPi;
        const int freq1 = random.nextInt (3) + 1;
        const int freq2 = random.nextInt (7) + 5;
        previousRowBase = rowBase;

        for (auto& n : noise)
            n = (random.nextFloat() - 0.5f) * 0.12f;

        if (deviceRow >= height || deviceRow * logicalHeight / height != y)
            continue; // a scale below 1 skips the row

        // sin (a + phase) = sin a cos phase + cos a sin phase.
        const auto c1 = std::cos (phase1), s1 = std::sin (phase1), c2 = std::cos (phase2), s2 = std::sin (phase2);
        const auto* sin1 = sinesOf[(size_t) freq1].data();
        const auto* cos1 = cosinesOf[(size_t) freq1].data();
        const auto* sin2 = sinesOf[(size_t) freq2].data();
        const auto* cos2 = cosinesOf[(size_t) freq2].data();
        for (int x = 0; x < width; ++x)
            smooth[(size_t) x] = rowBase + scratch + 0.12f * (sin1[x] * c1 + cos1[x] * s1) + 0.08f * (sin2[x] * c2 + cos2[x] * s2)
                               + noise[(size_t) logicalColumn[(size_t) x]];

        auto* line = reinterpret_cast<juce::uint32*> (pixels.getLinePointer (deviceRow));
        for (int x = 0; x < width; ++x)
        {
            const auto v = smooth[(size_t) x];
            // Faint white above zero, darker black below, premultiplied; worked out without a branch, so
            // that the compiler can do many pixels at once.
            const auto white = alphaByte (std::min (v, 1.0f) * 0.11f), black = alphaByte (std::min (-v, 1.0f) * 0.32f);
            line[x] = v >= 0.0f ? juce::PixelARGB (white, white, white, white).getNativeARGB()
                                : juce::PixelARGB (black, 0, 0, 0).getNativeARGB();
        }

        // The other device rows in the same logical row are the same.
        for (++deviceRow; deviceRow < height && deviceRow * logicalHeight / height == y; ++deviceRow)
            std::memcpy (pixels.getLinePointer (deviceRow), line, (size_t) width * sizeof (juce::PixelARGB));
    }

    return image;
}

} // namespace tamberlo
