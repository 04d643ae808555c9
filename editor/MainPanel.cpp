/*
 * Builds and drives the main editor panel: header controls, the waveform, the meters and eight
 * sections, all at fixed positions on a fixed-size canvas. refresh drains display frames and hit
 * events from the editor link into the waveform, the meters and the sections. It then ticks each
 * display and updates the status line and the preset box from the processor. The header background
 * comes from the background layer, which leaves holes where the sections and the waveform sit. The
 * meters and sections get that same image through a shared backdrop.
 */
#include "MainPanel.h"

#include "Drawing.h"
#include "processor/TamberloProcessor.h"

namespace tamberlo
{
namespace
{
    // Item ID i + 1 selects viewSpans[i]. ID 0 means nothing is selected, which the view box shows
    // as Custom.
    constexpr double viewSpans[] = { 1.0, 2.0, 3.0, 5.0, 8.0 };
    constexpr int defaultViewId = 3; // 3 s, the waveform's own starting span

    // Only triggered and learned-target hits are plotted on the velocity curve; test notes and any
    // other outcomes are not.
    bool marksVelocity (HitOutcome outcome)
    {
        return outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget;
    }
} // namespace

MainPanel::MainPanel (TamberloProcessor& processorToUse)
    : processor (processorToUse),
      link (processorToUse.getEditorLink()),
      parameters (processorToUse.parameters),
      waveform (processorToUse)
{
    // Program i becomes item ID i + 1, because a ComboBox reserves ID 0 for no selection.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        presetBox.addItem (processor.getProgramName (i), i + 1);
    presetBox.setTextWhenNothingSelected ("Factory presets");
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this]
    {
        // ID 0, with nothing selected, loads no program.
        if (presetBox.getSelectedId() > 0)
            processor.setCurrentProgram (presetBox.getSelectedId() - 1);
    };
    presetBox.setTooltip ("Factory starting points for common drum sources");
    addAndMakeVisible (presetBox);

    for (int i = 0; i < (int) std::size (viewSpans); ++i)
        viewBox.addItem ("View " + juce::String ((int) viewSpans[i]) + " s", i + 1);
    viewBox.setSelectedId (defaultViewId, juce::dontSendNotification);
    viewBox.onChange = [this]
    {
        if (viewBox.getSelectedId() > 0)
        {
            // ID n maps back to viewSpans[n - 1]; for example, ID 4 sets 5 s.
            waveform.timeSpanSeconds = viewSpans[viewBox.getSelectedId() - 1];
            waveform.repaint();
        }
    };
    viewBox.setTooltip ("Visible time span (mouse wheel over the display to zoom)");
    addAndMakeVisible (viewBox);

    // The new span is ignored: any wheel zoom, even onto a listed value, shows Custom.
    // dontSendNotification keeps viewBox.onChange from running.
    waveform.onTimeSpanChanged = [this] (double)
    {
        viewBox.setSelectedId (0, juce::dontSendNotification);
        viewBox.setText ("Custom", juce::dontSendNotification);
    };

    freezeButton.setClickingTogglesState (true);
    freezeButton.onClick = [this] { waveform.frozen = freezeButton.getToggleState(); };
    freezeButton.setTooltip ("Freeze the display to inspect hits");
    addAndMakeVisible (freezeButton);

    waveform.setTooltip ("Drag the orange threshold line to set the trigger threshold");
    addAndMakeVisible (waveform);
    addAndMakeVisible (meters);
    // One backdrop is shared by the meters and every section. Each asks for the whole canvas
    // background at its pixel scale and copies its own part. The returned reference points into
    // the background layer's cache.
    const Backdrop backdrop = [this] (float scale) -> const juce::Image&
    {
        return background.getImage ({ 0, 0, canvasWidth, canvasHeight }, scale);
    };
    meters.setBackdrop (backdrop);

    for (Section* section : std::initializer_list<Section*> { &matchSection, &lastHitSection, &detectionSection,
                                                              &velocitySection, &midiSection, &gateSection,
                                                              &compSection, &outputSection })
    {
        section->setBackdrop (backdrop);
        addAndMakeVisible (section);
    }
    // A reset in the match section reaches the hit counters, which the last-hit panel holds.
    matchSection.onResetHitCounters = [this] { lastHitSection.hitInfo.resetCounters(); };

    setSize (canvasWidth, canvasHeight);
}

MainPanel::~MainPanel() = default;

//==============================================================================
void MainPanel::paint (juce::Graphics& g)
{
    {
        // The saved state limits the excluded regions to the background blit, so the status text
        // drawn after it is not clipped by them.
        juce::Graphics::ScopedSaveState saved (g);
        excludeSections (g);
        background.paint (g, { 0, 0, canvasWidth, canvasHeight });
    }

    g.setFont (juce::FontOptions (11.5f));
    g.setColour (Palette::textDim);
    g.drawText (statusText, juce::Rectangle<float> (760.0f, 10.0f, 508.0f, 26.0f), juce::Justification::centredRight, true);
}

// Rectangles are added unmerged, since the list is only used to exclude areas from clipping.
juce::RectangleList<int> MainPanel::getSectionsOpaqueArea() const
{
    const std::array<const Section*, 8> sections { &matchSection, &lastHitSection, &detectionSection, &velocitySection,
                                                   &midiSection, &gateSection, &compSection, &outputSection };
    juce::RectangleList<int> covered;
    for (const auto* section : sections)
        for (const auto& area : section->getOpaqueArea())
            covered.addWithoutMerging (area);
    return covered;
}

void MainPanel::excludeSections (juce::Graphics& g) const
{
    for (const auto& area : getSectionsOpaqueArea())
        g.excludeClipRegion (area);
}

// Excludes the sections and the waveform, passes the same rectangles to drawHeaderBackground so it
// can skip them, and then strokes the logo line and the title text.
void MainPanel::paintBackground (juce::Graphics& g) const
{
    auto covered = getSectionsOpaqueArea();
    covered.addWithoutMerging (waveform.getBounds()); // opaque: the window never paints under it
    for (const auto& area : covered)
        g.excludeClipRegion (area);
    drawHeaderBackground (g, { 0, 0, canvasWidth, canvasHeight }, covered);

    juce::Path logo;
    logo.startNewSubPath (14.0f, 23.0f);
    for (auto point : { juce::Point<float> (20.0f, 23.0f), { 23.0f, 10.0f }, { 27.0f, 34.0f }, { 30.0f, 18.0f },
                        { 33.0f, 26.0f }, { 40.0f, 23.0f } })
        logo.lineTo (point);
    g.setColour (Palette::accent);
    g.strokePath (logo, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (juce::FontOptions (21.0f, juce::Font::bold));
    g.setColour (Palette::text);
    g.drawText ("QV", juce::Rectangle<float> (48.0f, 8.0f, 30.0f, 30.0f), juce::Justification::centredLeft, true);
    g.setColour (Palette::accent);
    g.drawText ("TRIGGER", juce::Rectangle<float> (76.0f, 8.0f, 110.0f, 30.0f), juce::Justification::centredLeft, true);

    g.setFont (juce::FontOptions (10.5f));
    g.setColour (Palette::textDim);
    g.drawText ("DRUM TRIGGER  /  GATE  /  MIDI", juce::Rectangle<float> (178.0f, 15.0f, 150.0f, 16.0f),
                juce::Justification::centredLeft, true);
}

void MainPanel::resized()
{
    background.invalidate(); // its holes follow the sections
    presetBox.setBounds (330, 11, 210, 26);
    viewBox.setBounds (548, 11, 110, 26);
    freezeButton.setBounds (666, 11, 74, 26);
    waveform.setBounds (12, 54, 868, 318);
    meters.setBounds (886, 58, 60, 310);
    matchSection.setBounds (956, 54, 312, 196);
    lastHitSection.setBounds (956, 258, 312, 114);
    // The bottom-row sections are 248 px tall at y 380, spaced 8 px apart between x 12 and x 1268.
    detectionSection.setBounds (12, 380, 271, 248);
    velocitySection.setBounds (291, 380, 334, 248);
    midiSection.setBounds (633, 380, 143, 248);
    gateSection.setBounds (784, 380, 143, 248);
    compSection.setBounds (935, 380, 207, 248);
    outputSection.setBounds (1150, 380, 118, 248);
}

//==============================================================================
void MainPanel::refresh()
{
    drainDisplayFrames();
    drainHitEvents();

    // Each display repaints only what changed; profiles learned or cleared show up without an event.
    waveform.tick();
    velocitySection.velocityCurve.tick();
    lastHitSection.hitInfo.tick();
    matchSection.tick(); // also blinks the learn buttons

    // The status line and the preset box follow processor state that can change without any event,
    // so they are polled on each refresh.
    updateStatusLine();
    followCurrentProgram();
}

void MainPanel::drainDisplayFrames()
{
    float inputPeak = 0.0f, outputPeak = 0.0f, gainReduction = 0.0f;
    DisplayFrame frame;
    // Drains every queued frame. Each frame goes to the waveform, but only the batch's largest
    // values reach the meters: frames with input peaks 0.2 and 0.5 give 0.5.
    while (link.popFrame (frame))
    {
        waveform.addFrame (frame);
        inputPeak = std::max (inputPeak, frame.inputPeak);
        outputPeak = std::max (outputPeak, frame.outputPeak);
        gainReduction = std::max (gainReduction, frame.gainReductionPeakDb);
    }

    // Every tick, frames or not, so the bars fall while no audio flows.
    meters.setLevels (inputPeak, outputPeak, gainReduction);
}

void MainPanel::drainHitEvents()
{
    HitEvent event;
    while (link.popHit (event))
    {
        waveform.addHit (event);
        // Every hit, test notes included, updates the last-hit panel. Test notes are kept out of
        // the match display.
        lastHitSection.hitInfo.showHit (event, link.describeLateSidechain());
        if (event.outcome != HitOutcome::testNote)
            matchSection.matchDisplay.showHit (event);
        if (marksVelocity (event.outcome))
            velocitySection.velocityCurve.showHit (event.levelDb, event.velocity);
    }
}

juce::String MainPanel::buildStatusText() const
{
    // When the late-sidechain description is not empty, it replaces the SC connected/off text.
    const auto lateSidechainOr = [late = link.describeLateSidechain()] (const juce::String& otherwise)
    {
        return late.isNotEmpty() ? late : otherwise;
    };
    const auto sampleRate = link.getSampleRate();
    // The max with 1 avoids dividing by zero while the sample rate is 0. For example, 256 samples
    // at 48000 Hz give 5.3 ms.
    const auto latencyMs = processor.getLatencySamples() * 1000.0 / std::max (sampleRate, 1.0);

    return "Target " + juce::String (link.getTarget().count.load())
         + " / Bleed " + juce::String (link.getBleed().count.load())
         + "    " + lateSidechainOr ("SC " + juce::String (link.isSidechainConnected() ? "connected" : "off"))
         + "    Latency " + juce::String (latencyMs, 1) + " ms"
         + "    " + juce::String (sampleRate / 1000.0, 1) + " kHz";
}

juce::Rectangle<int> MainPanel::getStatusArea() const
{
    // The right part of the header from x 760, clipped to the panel's current size, so a smaller
    // panel yields a smaller or empty area.
    return juce::Rectangle<int>::leftTopRightBottom (760, 0, std::min (getWidth(), canvasWidth),
                                                     std::min (getHeight(), headerHeight));
}

void MainPanel::updateStatusLine()
{
    auto text = buildStatusText();
    // Repaints only when the text changed, since this runs on every refresh.
    if (text == statusText)
        return;

    statusText = std::move (text);
    if (const auto area = getStatusArea(); ! area.isEmpty())
        repaint (area);
}

void MainPanel::followCurrentProgram()
{
    const auto programId = processor.getCurrentProgram() + 1;
    // Keeps the box on the processor's program when the program is changed elsewhere.
    // dontSendNotification stops onChange from calling setCurrentProgram back.
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId (programId, juce::dontSendNotification);
}

} // namespace tamberlo
