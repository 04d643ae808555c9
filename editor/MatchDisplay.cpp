/*
 * Draws the learned target and bleed fingerprints and the last hit over a logarithmic frequency
 * axis. tick() samples the link's means and counts and repaints only when they change, showHit()
 * stores the newest hit, and paint() then reads the link afresh. The screen cache holds the glass
 * and grid and is redrawn when the display rate changes; the hint cache shows only while nothing
 * is learned. getPlotArea() is the geometry shared by the mapping helpers and the painting.
 */
#include "MatchDisplay.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/EditorLink.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    // The frequency at the plot's left edge; frequencyToX places every higher frequency
    // logarithmically to its right.
    constexpr double lowestBandEdge = 40.0;

    juce::Path pathThrough (const std::array<juce::Point<float>, numBands>& points)
    {
        juce::Path path;
        path.startNewSubPath (points.front());
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo (points[i]);
        return path;
    }
}

MatchDisplay::MatchDisplay (const EditorLink& linkToUse)
    : link (linkToUse),
      screen ([this] (juce::Graphics& g, juce::Rectangle<float> area)
      {
          drawScreen (g, area, displayCornerRadius);
          paintFrequencyGrid (g);
      }),
      hint ([this] (juce::Graphics& g, juce::Rectangle<float>) { paintHint (g); })
{
}

void MatchDisplay::showHit (const HitEvent& event)
{
    lastHit = event;
    hasHit = true;
    repaint();
}

// Counts sit beside the means, so clearing or learning with unchanged means still triggers a
// repaint.
void MatchDisplay::tick()
{
    decltype (shownProfiles) profiles;
    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        profiles[i] = link.getTarget().mean[i].load();
        profiles[(size_t) numBands + i] = link.getBleed().mean[i].load();
    }
    profiles[2 * numBands] = (float) link.getTarget().count.load();
    profiles[2 * numBands + 1] = (float) link.getBleed().count.load();

    if (profiles != shownProfiles)
    {
        shownProfiles = profiles;
        repaint();
    }
}

juce::Rectangle<float> MatchDisplay::getPlotArea() const noexcept
{
    // Six pixels of margin on every side and twelve more below for the labels, never negative. For
    // a 300 x 120 display, h = 108 and the plot is (6, 6, 288, 96).
    const auto h = std::max ((float) getHeight() - 12.0f, 0.0f);
    return { 6.0f, 6.0f, std::max ((float) getWidth() - 12.0f, 0.0f), h - std::min (h, 12.0f) };
}

int MatchDisplay::frequencyToX (double frequency) const noexcept
{
    // The engine's bands end at 0.45 of the rate, at most 16 kHz.
    const auto top = std::min (0.45 * displaySampleRate (link), 16000.0);
    const auto plot = getPlotArea();
    const auto step = (double) plot.getWidth() / numBands;
    // Step times numBands is the plot width, so 40 Hz lands on the left edge and top on the right.
    // At 48 kHz, top = min (21600, 16000) = 16000, and 1 kHz sits log 25 / log 400 ≈ 0.54 across:
    // 6 + 154.7 truncates to 160.
    return (int) ((double) plot.getX() + step * numBands * std::log (frequency / lowestBandEdge) / std::log (top / lowestBandEdge));
}

float MatchDisplay::bandValueToY (float db) const noexcept
{
    const auto plot = getPlotArea();
    // +30 dB is the plot's top and -30 dB its bottom, with values beyond clamped. On the (6, 6,
    // 288, 96) plot, -15 dB gives 6 + 96 * 45 / 60 = 78.
    return plot.getY() + plot.getHeight() * (30.0f - juce::jlimit (-30.0f, 30.0f, db)) / 60.0f;
}

void MatchDisplay::paintFrequencyGrid (juce::Graphics& g) const
{
    const auto plot = getPlotArea();
    struct Label { double frequency; const char* text; };
    const Label labels[] = { { 100.0, "100" }, { 1000.0, "1k" }, { 5000.0, "5k" }, { 300.0, "300" } };

    g.setFont (juce::FontOptions (9.0f));
    for (const auto& label : labels)
    {
        const auto x = frequencyToX (label.frequency);
        g.setColour (Palette::textDim);
        g.drawText (label.text, juce::Rectangle<int> (x - 12, (int) plot.getBottom() + 1, 24, 11),
                    juce::Justification::centred, true);

        // Labels sit in the strip below the plot and are drawn even when it has no height; the
        // lines are drawn only when it has height.
        if (plot.getHeight() > 0.0f)
        {
            g.setColour (Palette::grid);
            g.fillRect ((float) x, plot.getY(), 1.0f, plot.getHeight());
        }
    }
}

void MatchDisplay::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    const auto step = plot.getWidth() / (float) numBands;
    auto bandCentre = [&] (size_t i) { return plot.getX() + ((float) i + 0.5f) * step; };

    // The frequency grid moves only with the sample rate.
    if (const auto rate = displaySampleRate (link); ! juce::exactlyEqual (rate, screenRate))
    {
        screenRate = rate;
        screen.invalidate();
    }

    screen.paint (g, getLocalBounds());

    const auto targetCount = link.getTarget().count.load();
    const auto bleedCount = link.getBleed().count.load();

    if (targetCount > 0)
    {
        for (size_t i = 0; i < (size_t) numBands; ++i)
        {
            const auto y = bandValueToY (link.getTarget().mean[i].load());
            // Each bar fills its band's slot less a pixel each side, translucent down to the
            // plot's bottom, with a solid two-pixel cap at the mean.
            const auto x = plot.getX() + (float) i * step + 1.0f;
            g.setColour (Palette::teal.withAlpha ((juce::uint8) 115));
            g.fillRect (x, y, step - 2.0f, plot.getBottom() - y);
            g.setColour (Palette::teal);
            g.fillRect (x, y, step - 2.0f, 2.0f);
        }
    }

    // Shared by both lines: the bleed path is stroked before the hit's points overwrite it.
    std::array<juce::Point<float>, numBands> points;

    if (bleedCount > 0)
    {
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = { bandCentre (i), bandValueToY (link.getBleed().mean[i].load()) };

        g.setColour (Palette::red.withAlpha ((juce::uint8) 230));
        g.strokePath (pathThrough (points), juce::PathStrokeType (1.5f));
    }

    if (hasHit)
    {
        g.setColour (Palette::text.withAlpha ((juce::uint8) 230));
        for (size_t i = 0; i < points.size(); ++i)
        {
            points[i] = { bandCentre (i), bandValueToY (lastHit.features[i]) };
            g.fillEllipse (circleArea (points[i], 2.0f));
        }

        g.strokePath (pathThrough (points), juce::PathStrokeType (1.2f));
    }

    // Painted last, over the last hit, and only while neither profile has a learned hit.
    if (targetCount <= 0 && bleedCount <= 0)
        hint.paint (g, getLocalBounds());
}

void MatchDisplay::paintHint (juce::Graphics& g) const
{
    const auto plot = getPlotArea();
    g.setColour (Palette::textDim);
    g.setFont (juce::FontOptions (11.5f));
    g.drawFittedText ("Press LEARN HIT and play a few hits of the drum you want to trigger.\n"
                      "Optionally LEARN BLEED on hits of other drums to reject.",
                      juce::Rectangle<float> (plot.getX() + 6.0f, plot.getY() + 6.0f,
                                              std::max (plot.getWidth() - 12.0f, 0.0f),
                                              std::max (plot.getHeight() - 12.0f, 0.0f)).toNearestInt(),
                      juce::Justification::centred, 4);
}

} // namespace tamberlo
