/*
 * Draws the velocity mapping as a curve over hit level in dB, reading six parameters live through
 * raw atomic pointers. tick() ages the last-hit marker and compares the current settings with
 * those last shown: a change repaints everything, while a fade repaints only the marker's box.
 * showHit() moves the marker and restarts its fade. paint() and markerCentre() share the same
 * 6-pixel inset and dB-to-x mapping.
 */
#include "VelocityCurveDisplay.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <tuple>

namespace tamberlo
{

// A pointer is null when the state has no such parameter; value() reads that as 0 instead of
// failing.
VelocityCurveDisplay::VelocityCurveDisplay (juce::AudioProcessorValueTreeState& state)
    : inLow (state.getRawParameterValue (keyOf (ParamId::inLow))),
      inHigh (state.getRawParameterValue (keyOf (ParamId::inHigh))),
      velMin (state.getRawParameterValue (keyOf (ParamId::velMin))),
      velMax (state.getRawParameterValue (keyOf (ParamId::velMax))),
      velCurve (state.getRawParameterValue (keyOf (ParamId::velCurve))),
      threshold (state.getRawParameterValue (keyOf (ParamId::threshold))),
      screen ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawScreen (g, area, displayCornerRadius); },
              CachedLayer::Coverage::sparse, "display screen")
{
}

void VelocityCurveDisplay::showHit (float levelDb, int velocity)
{
    // The old marker and the new one: the curve and the grid did not move.
    repaintMarker();
    lastLevelDb = levelDb;
    lastVelocity = velocity;
    // Zero restarts the fade at full alpha; the second repaint covers the marker's new place.
    age = 0;
    repaintMarker();
}

std::array<float, 6> VelocityCurveDisplay::currentSettings() const noexcept
{
    return { value (inLow), value (inHigh), value (velMin), value (velMax), value (velCurve), value (threshold) };
}

void VelocityCurveDisplay::tick()
{
    // Read before ageing, so the check below sees whether this tick changed the visible alpha.
    const auto alpha = getMarkerAlpha();
    // Capped so age cannot overflow; any age at or above markerTicks already gives alpha 0.
    if (age < 1000)
        ++age;

    const auto settings = currentSettings();
    // The curve, range shading and threshold zone all follow these six values, so a change
    // repaints the whole component.
    if (settings != shownSettings)
    {
        shownSettings = settings;
        repaint();
    }
    else if (getMarkerAlpha() != alpha)
    {
        repaintMarker(); // a fade changes nothing else
    }
}

juce::Point<float> VelocityCurveDisplay::markerCentre() const noexcept
{
    const auto pw = std::max ((float) getWidth() - 12.0f, 0.0f);
    const auto ph = std::max ((float) getHeight() - 12.0f, 0.0f);
    const auto bottom = ph + 6.0f;
    // Example: width 132 gives pw 120, so a hit at -30 dB lands at x = 6 + 120 * 30 / 60 = 66.
    // Velocity 127 gives y = 6, the top of the plot.
    return { 6.0f + pw * (juce::jlimit (-60.0f, 0.0f, lastLevelDb) + 60.0f) / 60.0f,
             bottom + (6.0f - bottom) * (float) lastVelocity / 127.0f };
}

void VelocityCurveDisplay::repaintMarker()
{
    repaint (circleArea (markerCentre(), markerRadius).getSmallestIntegerContainer().expanded (1));
}

juce::uint8 VelocityCurveDisplay::getMarkerAlpha() const noexcept
{
    // A velocity below 1 means no note was sent, and the initial age of 1000 hides the marker
    // before any hit.
    if (age >= markerTicks || lastVelocity < 1)
        return 0;

    // Linear fade: age 60 of 120 gives half strength.
    return alphaByte (1.0f - (float) age / (float) markerTicks);
}

float VelocityCurveDisplay::curveVelocity (float levelDb) const noexcept
{
    const auto low = value (inLow), high = value (inHigh);
    const auto minVel = (float) (int) value (velMin), maxVel = (float) (int) value (velMax);

    // A range too narrow to normalise becomes a step at the upper end.
    const auto n = high - low > 0.1f ? juce::jlimit (0.0f, 1.0f, (levelDb - low) / (high - low))
                                     : (levelDb >= high ? 1.0f : 0.0f);
    // An inverted input range also takes the step branch. The exponent is 2^(-curve / 50): curve 0
    // is linear, 50 gives 0.5 and lifts low levels, and -50 gives 2. Example: range -40..-10 dB,
    // level -25, curve 0 and velocities 20..100 give n = 0.5 and 0.5 * 80 + 20 = 60.
    const auto shaped = std::pow (n, std::pow (2.0f, -value (velCurve) / 50.0f));
    // Sorted limits let swapped velocities still map the lowest level to the smaller one.
    return shaped * (std::max (minVel, maxVel) - std::min (minVel, maxVel)) + std::min (minVel, maxVel);
}

void VelocityCurveDisplay::paint (juce::Graphics& g)
{
    const auto pw = std::max ((float) getWidth() - 12.0f, 0.0f);
    const auto ph = std::max ((float) getHeight() - 12.0f, 0.0f);
    const auto bottom = ph + 6.0f;
    // Clamped to -60..0 dB, so off-axis levels pin to the edges, as in markerCentre.
    auto xOf = [&] (float db) { return 6.0f + pw * (juce::jlimit (-60.0f, 0.0f, db) + 60.0f) / 60.0f; };
    auto yOf = [&] (float velocity) { return bottom - velocity * ph / 127.0f; };

    screen.paint (g, getLocalBounds());

    g.setColour (Palette::grid);
    if (pw > 0.0f)
        for (auto v : { 32.0f, 64.0f, 96.0f })
            g.fillRect (6.0f, std::trunc (yOf (v)), pw, 1.0f);
    if (ph > 0.0f)
        for (auto d : { -48.0f, -36.0f, -24.0f, -12.0f })
            g.fillRect (std::trunc (xOf (d)), 6.0f, 1.0f, ph);

    // Sorted so a swapped input range still shades between its ends; the width floor keeps an
    // empty range visible as a line.
    const auto low = std::min (value (inLow), value (inHigh)), high = std::max (value (inLow), value (inHigh));
    g.setColour (Palette::teal.withAlpha ((juce::uint8) 18));
    g.fillRect (xOf (low), 6.0f, std::max (xOf (high) - xOf (low), 1.0f), ph);

    const auto thresholdX = xOf (value (threshold));
    g.setColour (Palette::orange.withAlpha ((juce::uint8) 46));
    // xOf never returns less than 6, so this width never goes negative.
    g.fillRect (6.0f, 6.0f, thresholdX - 6.0f, ph);
    if (ph > 0.0f)
    {
        g.setColour (Palette::orange.withAlpha ((juce::uint8) 178));
        g.fillRect (std::trunc (thresholdX), 6.0f, 1.0f, ph);
    }

    juce::Path curve;
    for (int i = 0; i <= 120; ++i)
    {
        const auto d = -60.0f + 0.5f * (float) i;
        const juce::Point<float> point (xOf (d), yOf (curveVelocity (d)));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (Palette::teal);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    if (const auto alpha = getMarkerAlpha(); alpha > 0)
    {
        const auto colour = velocityColour (lastVelocity);
        const auto centre = markerCentre();
        // The glow sits under the dot at 35% of its alpha.
        g.setColour (colour.withAlpha ((juce::uint8) std::min (juce::roundToInt (alpha * 0.35f), 255)));
        g.fillEllipse (circleArea (centre, markerRadius));
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (circleArea (centre, 3.5f));
    }

    // Laying text out costs more than anything else here: skipped when a marker's repaint misses it.
    g.setColour (Palette::textDim);
    g.setFont (juce::FontOptions (9.0f));
    for (const auto& [text, area, justification] : { std::tuple { "IN dB", juce::Rectangle<float> (6.0f, ph - 5.0f, pw, 11.0f), juce::Justification::centredRight },
                                                     std::tuple { "VEL", juce::Rectangle<float> (6.0f, 6.0f, pw, 11.0f), juce::Justification::centredLeft } })
        if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            g.drawText (text, area, justification, true);
}

} // namespace tamberlo
