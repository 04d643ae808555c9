/*
 * Drives the last-hit display. showHit records an event, adds it to the triggered or rejected
 * count and sets a flash level, which tick lowers by a fixed step until it reaches zero. paint
 * stacks a cached screen, a flash tint drawn fresh each time, then two cached text layers: one for
 * the labels and the current MIDI note and channel, redrawn when those parameter values change,
 * and one for the last hit and the counters, invalidated by showHit and resetCounters. lookOf
 * turns the last event into the colour and the velocity state that the tint and the text share.
 * The glass layer is painted over any children.
 */
#include "HitInfoPanel.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/ParameterTable.h"

namespace tamberlo
{

namespace
{
    // Flash lost per tick: a full flash of 1.0 reaches zero after 17 ticks, a 0.6 flash after
    // about 10.
    constexpr float flashStep = 0.06f;

    struct EventLook
    {
        juce::Colour colour;
        // Unsent events show "--" and an empty velocity bar instead of a number.
        bool sent; // the event carries the velocity of a note that was sent
    };

    // Before any hit, dim and unsent. Triggered hits and test notes take their velocity's colour.
    // A learned target is violet and sent, and learned bleed is violet and unsent. Every
    // rejection, and any outcome not listed, is red and unsent.
    EventLook lookOf (const HitEvent& hit, bool hasHit)
    {
        if (! hasHit)
            return { Palette::textDim, false };

        switch (hit.outcome)
        {
            case HitOutcome::triggered:
            case HitOutcome::testNote:      return { velocityColour (hit.velocity), true };
            case HitOutcome::learnedTarget: return { Palette::violet, true };
            case HitOutcome::learnedBleed:  return { Palette::violet, false };
            case HitOutcome::rejectedMatch:
            case HitOutcome::rejectedSidechain:
            case HitOutcome::rejectedRetrigger:
            default:                        return { Palette::red, false };
        }
    }

    int intValueOf (juce::AudioProcessorValueTreeState& state, ParamId id)
    {
        const auto* value = state.getRawParameterValue (keyOf (id));
        // Truncated to int; a parameter the state does not have reads as 0.
        return value != nullptr ? (int) value->load() : 0;
    }
}

// screen and glass draw the small-display chrome at its shared corner radius. The two text layers
// call paintText, and the flag picks which half of the text each one holds.
HitInfoPanel::HitInfoPanel (juce::AudioProcessorValueTreeState& s)
    : state (s),
      screen ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawScreen (g, area, displayCornerRadius); },
              CachedLayer::Coverage::sparse, "display screen"),
      glass ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawGlassOverlay (g, area, displayCornerRadius); },
             CachedLayer::Coverage::sparse, "display glass"),
      settingsText ([this] (juce::Graphics& g, juce::Rectangle<float>) { paintText (g, false); }),
      hitText ([this] (juce::Graphics& g, juce::Rectangle<float>) { paintText (g, true); })
{
}

void HitInfoPanel::showHit (const HitEvent& event, const juce::String& sidechainNote)
{
    // Triggered hits and learned targets count as triggered with a full flash. Test notes flash
    // fully but count nothing. Match and sidechain rejections count as rejected with a 0.6 flash.
    // Bleed learning and retrigger rejections flash at 0.6 without counting.
    switch (event.outcome)
    {
        case HitOutcome::triggered:
        case HitOutcome::learnedTarget:     ++triggeredCount; flash = 1.0f; break;
        case HitOutcome::testNote:          flash = 1.0f; break;
        case HitOutcome::rejectedMatch:
        case HitOutcome::rejectedSidechain: ++rejectedCount; flash = 0.6f; break;
        case HitOutcome::learnedBleed:
        case HitOutcome::rejectedRetrigger:
        default:                            flash = 0.6f; break;
    }

    lastHit = event;
    // Kept only for triggered hits, so any later event clears the sidechain note from the outcome
    // line.
    lastSidechainNote = event.outcome == HitOutcome::triggered ? sidechainNote : juce::String();
    hasHit = true;
    // Only the hit layer is redrawn; the settings layer does not depend on the event.
    hitText.invalidate();
    repaint();
}

void HitInfoPanel::tick()
{
    // At zero nothing repaints, so an idle panel costs no paint per tick.
    if (flash <= 0.0f)
        return;

    // Clamped at zero so that paint's flash > 0 test ends the tint.
    flash = std::max (flash - flashStep, 0.0f);
    repaint();
}

void HitInfoPanel::resetCounters()
{
    // The last hit and the flash stay; only the counter line changes.
    triggeredCount = 0;
    rejectedCount = 0;
    hitText.invalidate();
    repaint();
}

juce::String HitInfoPanel::getOutcomeText() const
{
    if (! hasHit)
        return "WAITING FOR HITS";

    juce::String text (hitOutcomeText (lastHit.outcome));

    if (lastHit.outcome != HitOutcome::testNote)
    {
        // For example, a level of -12.34 dB and a match of 87.6 give "-12.3 dB  match 88%". A
        // negative match leaves the match part out.
        text << "  " << juce::String (lastHit.levelDb, 1) << " dB";
        if (lastHit.targetMatch >= 0.0f)
            text << "  match " << juce::roundToInt (lastHit.targetMatch) << "%";
        if (lastSidechainNote.isNotEmpty())
            text << "  " << lastSidechainNote;
    }

    return text;
}

void HitInfoPanel::paint (juce::Graphics& g)
{
    const auto look = lookOf (lastHit, hasHit);

    // The order is screen, flash tint, then text, so the tint lies under the text and never dims
    // it.
    screen.paint (g, getLocalBounds());

    if (flash > 0.0f)
    {
        // The tint's strength follows flash times 0.18, so it fades with each tick, and a
        // rejection starts weaker than a trigger.
        g.setColour (look.colour.withAlpha (alphaByte (flash * 0.18f)));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }

    // The text changes with a hit or the counters, and with the MIDI settings; the flash fades under it
    // every tick.
    if (const std::pair midi { intValueOf (state, ParamId::note), intValueOf (state, ParamId::channel) }; midi != textMidi)
    {
        // textMidi starts at -1, -1, which no parameter read gives, so the first paint always
        // fills the settings layer.
        textMidi = midi;
        settingsText.invalidate();
    }

    settingsText.paint (g, getLocalBounds());
    hitText.paint (g, getLocalBounds());
}

void HitInfoPanel::paintText (juce::Graphics& g, bool ofTheHit) const
{
    const auto look = lookOf (lastHit, hasHit);
    // The panel keeps 10 px margins at the sides and 6 px at the top and bottom. The left column
    // takes up to 84 px for the velocity, and the right column takes the rest. On a tiny panel the
    // sizes clamp to zero instead of going negative.
    const auto inner = std::max ((float) getWidth() - 20.0f, 0.0f);
    const auto leftWidth = std::min (inner, 84.0f);
    const auto usable = std::max ((float) getHeight() - 12.0f, 0.0f);

    // Each line takes its nominal height, or whatever is left of its column.
    juce::Rectangle<float> left (10.0f, 6.0f, leftWidth, usable);
    juce::Rectangle<float> right (leftWidth + 10.0f, 6.0f, inner - leftWidth, usable);

    auto line = [] (juce::Rectangle<float>& column, float height) { return column.removeFromTop (height); };

    // The labels and the MIDI settings, or what the last hit and the counters show: apart, so a hit
    // draws only its own lines.
    const auto velocityLabel = line (left, 14.0f);
    const auto noteLine = line (right, 18.0f);
    const auto channelLine = line (right, 15.0f);

    if (! ofTheHit)
    {
        g.setColour (Palette::textDim);
        g.setFont (juce::FontOptions (10.0f, juce::Font::bold));
        g.drawText ("VELOCITY", velocityLabel, juce::Justification::centredLeft, true);

        // Note and channel are the current settings, not those of the hit shown.
        juce::String noteText;
        // The note is shown through the parameter's own text for its current value, cut to 64
        // characters.
        if (auto* note = state.getParameter (keyOf (ParamId::note)))
            noteText = note->getText (note->convertTo0to1 ((float) intValueOf (state, ParamId::note)), 64);

        g.setColour (Palette::text);
        g.setFont (juce::FontOptions (14.0f, juce::Font::bold));
        g.drawText (noteText, noteLine, juce::Justification::centredLeft, true);

        g.setColour (Palette::textDim);
        g.setFont (juce::FontOptions (11.0f));
        g.drawText ("MIDI channel " + juce::String (intValueOf (state, ParamId::channel)), channelLine,
                    juce::Justification::centredLeft, true);
        return;
    }

    g.setColour (look.sent ? look.colour : Palette::textDim);
    g.setFont (juce::FontOptions (40.0f, juce::Font::bold));
    g.drawText (look.sent ? juce::String (lastHit.velocity) : juce::String ("--"), line (left, 44.0f),
                juce::Justification::centredLeft, true);

    // The track is 8 px shorter than the left column. The fill is velocity / 127 of it: with an 84
    // px column, velocity 64 fills 76 × 64 / 127 ≈ 38.3 px.
    auto bar = line (left, 6.0f).withWidth (std::max (leftWidth - 8.0f, 0.0f));
    g.setColour (Palette::panelRaised);
    g.fillRoundedRectangle (bar, 3.0f);
    if (look.sent)
    {
        g.setColour (look.colour);
        g.fillRoundedRectangle (bar.withWidth (std::max ((float) lastHit.velocity * (leftWidth - 8.0f) / 127.0f, 0.0f)), 3.0f);
    }

    g.setColour (look.colour);
    g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
    // The outcome line may wrap onto a second line within its 26 px.
    g.drawFittedText (getOutcomeText(), line (right, 26.0f).toNearestInt(), juce::Justification::topLeft, 2);

    g.setColour (Palette::textDim);
    g.setFont (juce::FontOptions (10.5f));
    g.drawText ("Triggered " + juce::String (triggeredCount) + "   Rejected " + juce::String (rejectedCount),
                line (right, 14.0f), juce::Justification::centredLeft, true);
}

void HitInfoPanel::paintOverChildren (juce::Graphics& g)
{
    // The glass sits over everything, including any children.
    glass.paint (g, getLocalBounds());
}

} // namespace tamberlo
