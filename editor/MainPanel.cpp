#include "MainPanel.h"

#include "Drawing.h"
#include "LayoutGrid.h"
#include "ParameterAttachment.h"
#include "processor/TamberloProcessor.h"

namespace tamberlo
{
namespace
{
    constexpr double viewSpans[] = { 1.0, 2.0, 3.0, 5.0, 8.0 };
    constexpr int defaultViewId = 3; // 3 s, the waveform's own starting span

    /** Copies the oldest waiting record out of a single-consumer queue and releases its slot. */
    template <typename Record, size_t size>
    bool popRecord (juce::AbstractFifo& fifo, const std::array<Record, size>& slots, Record& record)
    {
        if (fifo.getNumReady() < 1)
            return false;

        const auto scope = fifo.read (1);
        scope.forEach ([&] (int index) { record = slots[(size_t) index]; });
        return true;
    }

    bool marksVelocity (HitOutcome outcome)
    {
        return outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget;
    }

    /** A pill in a section's title strip that switches a parameter on and off. */
    std::unique_ptr<Parameters::ButtonAttachment> addTitleSwitch (Section& section, PillButton& button,
                                                                  Parameters& state, ParamId parameter,
                                                                  const char* tooltip)
    {
        button.setClickingTogglesState (true);
        button.setTooltip (tooltip);
        section.addAndMakeVisible (button);
        return attach (state, parameter, button);
    }

    float sectionAlpha (const Section& section)
    {
        return section.powerButton == nullptr || section.powerButton->getToggleState() ? 1.0f : MainPanel::dimmedAlpha;
    }
} // namespace

MainPanel::MainPanel (TamberloProcessor& processorToUse)
    : processor (processorToUse),
      parameters (processorToUse.parameters),
      waveform (processorToUse),
      matchDisplay (processorToUse)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        presetBox.addItem (processor.getProgramName (i), i + 1);
    presetBox.setTextWhenNothingSelected ("Factory presets");
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this]
    {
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
            waveform.timeSpanSeconds = viewSpans[viewBox.getSelectedId() - 1];
            waveform.repaint();
        }
    };
    viewBox.setTooltip ("Visible time span (mouse wheel over the display to zoom)");
    addAndMakeVisible (viewBox);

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
    addAndMakeVisible (matchSection);
    matchSection.addAndMakeVisible (matchDisplay);

    for (auto* button : { &learnHitButton, &learnBleedButton, &clearButton, &autoFitButton, &scBleedButton })
        matchSection.addAndMakeVisible (*button);
    learnHitButton.setTooltip ("Learn the drum to trigger: play several hits while active, click again to stop");
    learnBleedButton.setTooltip ("Learn bleed to reject (hi-hat, other drums): play several bleed hits while active");
    clearButton.setTooltip ("Clear learned sounds");
    autoFitButton.setTooltip ("Set threshold and velocity input range from the hits learned with LEARN HIT");
    scBleedButton.setTooltip ("Reject hits that are louder on the sidechain input "
                              "(connect the bleed source's mic to the sidechain)");

    // The editor is the only writer of the learn mode, so a plain read-then-store is enough.
    learnHitButton.onClick = [this]
    {
        const auto mode = processor.requestedLearnMode.load() != 1 ? 1 : 0;
        processor.requestedLearnMode.store (mode);

        // Learning the target is pointless with matching off; stopping leaves the switch alone.
        if (mode == 1)
            if (auto* matchEnable = parameters.getParameter (keyOf (ParamId::matchEnable)))
                matchEnable->setValueNotifyingHost (1.0f);
    };
    learnBleedButton.onClick = [this]
    {
        processor.requestedLearnMode.store (processor.requestedLearnMode.load() == 2 ? 0 : 2);
    };
    clearButton.onClick = [this] { showClearMenu(); };
    autoFitButton.onClick = [this] { processor.autoFit(); };

    scBleedButton.setClickingTogglesState (true);
    scBleedAttachment = attach (parameters, ParamId::scEnable, scBleedButton);

    matchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    matchSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    matchSlider.setColour (juce::Slider::trackColourId, Palette::violet);
    matchSlider.setTooltip ("Minimum similarity to the learned sound for a hit to trigger");
    matchSlider.onValueChange = [this] { updateMatchLabel(); };
    matchLabel.setFont (juce::FontOptions (11.0f, juce::Font::bold));
    matchLabel.setColour (juce::Label::textColourId, Palette::text);
    matchLabel.setInterceptsMouseClicks (false, false);
    matchSection.addAndMakeVisible (matchLabel);
    matchAttachment = attach (parameters, ParamId::matchAmount, matchSlider);
    updateMatchLabel();
    matchSection.addAndMakeVisible (matchSlider);

    addAndMakeVisible (lastHitSection);
    lastHitSection.addAndMakeVisible (hitInfo);
    lastHitSection.addAndMakeVisible (testButton);
    testButton.setTooltip ("Send a test note (velocity 100) to check your MIDI routing");
    testButton.onClick = [this] { processor.testNoteRequest.store (100); };

    for (auto* section : { &detectionSection, &velocitySection, &midiSection, &gateSection, &compSection, &outputSection })
        addAndMakeVisible (*section);

    for (auto* knob : { &thresholdKnob, &sensitivityKnob, &retriggerKnob, &hpfKnob, &lpfKnob, &dynAmountKnob,
                        &dynReleaseKnob, &scMarginKnob })
        detectionSection.addAndMakeVisible (*knob);
    preciseAttachment = addTitleSwitch (detectionSection, preciseButton, parameters, ParamId::detectMode,
                                        "Place each hit on the first sample of its waveform, "
                                        "not where its level crossed the threshold");
    velocitySection.addAndMakeVisible (velocityCurve);
    for (auto* knob : { &inLowKnob, &inHighKnob, &velCurveKnob, &velMinKnob, &velMaxKnob })
        velocitySection.addAndMakeVisible (*knob);
    for (auto* knob : { &noteKnob, &channelKnob, &noteLengthKnob, &midiOffsetKnob })
        midiSection.addAndMakeVisible (*knob);
    thruAttachment = addTitleSwitch (midiSection, thruButton, parameters, ParamId::midiThru,
                                     "Pass incoming MIDI through to the output");
    for (auto* knob : { &gateAttackKnob, &gateHoldKnob, &gateReleaseKnob, &gateRangeKnob })
        gateSection.addAndMakeVisible (*knob);
    for (auto* knob : { &compThresholdKnob, &compRatioKnob, &compKneeKnob, &compAttackKnob, &compReleaseKnob,
                        &compMakeupKnob })
        compSection.addAndMakeVisible (*knob);

    // Item n follows choice n of the parameter; the second item's text is shorter than the choice's name.
    outputModeBox.addItem ("Processed", 1);
    outputModeBox.addItem ("Listen Detect", 2);
    outputModeBox.addItem ("MIDI Only", 3);
    outputModeAttachment = attach (parameters, ParamId::outputMode, outputModeBox);
    outputModeBox.setTooltip ("Processed: gated/compressed audio. Listen Detect: hear the detection filter. "
                              "MIDI Only: mute audio");
    outputSection.addAndMakeVisible (outputModeBox);
    outputSection.addAndMakeVisible (mixKnob);
    outputSection.addAndMakeVisible (outputGainKnob);

    sensitivityKnob.slider.setTooltip ("How sharp a rise in level must be to count as a new hit. "
                                       "Higher catches softer, slower attacks");
    retriggerKnob.slider.setTooltip ("Dead time after a hit: prevents double triggers (flams) from one hit");
    dynAmountKnob.slider.setTooltip ("Dynamic threshold: after each hit the threshold jumps up and decays, "
                                     "rejecting ringing and bleed right after loud hits");
    scMarginKnob.slider.setTooltip ("Sidechain bleed rejection: a hit is rejected when the sidechain is louder "
                                    "than the input by more than this");
    midiOffsetKnob.slider.setTooltip ("Shift MIDI notes earlier/later to align with your samples");

    for (auto* section : { &gateSection, &compSection, &matchSection })
        section->onEnableChanged = [this] { updateSectionStates(); };

    updateSectionStates();
    setSize (canvasWidth, canvasHeight);
}

MainPanel::~MainPanel() = default;

//==============================================================================
void MainPanel::updateSectionStates()
{
    const auto dim = [] (std::initializer_list<juce::Component*> group, float alpha)
    {
        for (auto* component : group)
            component->setAlpha (alpha);
    };

    dim ({ &gateAttackKnob, &gateHoldKnob, &gateReleaseKnob, &gateRangeKnob }, sectionAlpha (gateSection));
    dim ({ &compThresholdKnob, &compRatioKnob, &compKneeKnob, &compAttackKnob, &compReleaseKnob, &compMakeupKnob },
         sectionAlpha (compSection));
    dim ({ &matchSlider, &matchLabel }, sectionAlpha (matchSection));
}

void MainPanel::updateMatchLabel()
{
    matchLabel.setText ("MATCH " + juce::String (juce::roundToInt (matchSlider.getValue())) + "%",
                        juce::dontSendNotification);
}

juce::PopupMenu MainPanel::createClearMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Clear learned target (" + juce::String (processor.publishedTarget.count.load()) + " hits)");
    menu.addItem (2, "Clear learned bleed (" + juce::String (processor.publishedBleed.count.load()) + " hits)");
    menu.addItem (3, "Clear all");
    menu.addSeparator();
    menu.addItem (4, "Reset hit counters");
    return menu;
}

void MainPanel::handleClearMenuResult (int itemId)
{
    if (itemId == 1 || itemId == 3)
        processor.clearTargetRequested.store (true);
    if (itemId == 2 || itemId == 3)
        processor.clearBleedRequested.store (true);
    if (itemId == 4)
        hitInfo.resetCounters();
}

void MainPanel::showClearMenu()
{
    createClearMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (clearButton),
                                     [safeThis = juce::Component::SafePointer<MainPanel> (this)] (int result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->handleClearMenuResult (result);
                                     });
}

//==============================================================================
void MainPanel::paint (juce::Graphics& g)
{
    {
        juce::Graphics::ScopedSaveState saved (g);
        excludeSections (g);
        background.paint (g, { 0, 0, canvasWidth, canvasHeight });
    }

    g.setFont (juce::FontOptions (11.5f));
    g.setColour (Palette::textDim);
    g.drawText (statusText, juce::Rectangle<float> (760.0f, 10.0f, 508.0f, 26.0f), juce::Justification::centredRight, true);
}

void MainPanel::excludeSections (juce::Graphics& g) const
{
    for (const auto* section : { &matchSection, &lastHitSection, &detectionSection, &velocitySection, &midiSection,
                                 &gateSection, &compSection, &outputSection })
        for (const auto& area : section->getOpaqueArea())
            g.excludeClipRegion (area);
}

void MainPanel::paintBackground (juce::Graphics& g) const
{
    excludeSections (g);
    g.excludeClipRegion (waveform.getBounds()); // opaque: the window never paints under it
    drawHeaderBackground (g, { 0, 0, canvasWidth, canvasHeight });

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
    detectionSection.setBounds (12, 380, 271, 248);
    velocitySection.setBounds (291, 380, 334, 248);
    midiSection.setBounds (633, 380, 143, 248);
    gateSection.setBounds (784, 380, 143, 248);
    compSection.setBounds (935, 380, 207, 248);
    outputSection.setBounds (1150, 380, 118, 248);

    {
        auto area = matchSection.getContentArea();
        matchDisplay.setBounds (area.removeFromTop (92));
        area.removeFromTop (6);

        auto buttons = area.removeFromTop (24);
        const auto unit = (buttons.getWidth() - 12) / 4;
        learnHitButton.setBounds (buttons.removeFromLeft (std::max (unit + 6, 0)));
        buttons.removeFromLeft (4);
        learnBleedButton.setBounds (buttons.removeFromLeft (std::max (unit + 10, 0)));
        buttons.removeFromLeft (4);
        autoFitButton.setBounds (buttons.removeFromLeft (std::max (unit - 4, 0)));
        buttons.removeFromLeft (4);
        clearButton.setBounds (buttons);
        area.removeFromTop (6);

        auto matchRow = area.removeFromTop (24);
        scBleedButton.setBounds (matchRow.removeFromRight (78));
        matchRow.removeFromRight (6);
        matchLabel.setBounds (matchRow.removeFromLeft (88));
        matchSlider.setBounds (matchRow);
    }

    testButton.setBounds (lastHitSection.getWidth() - 62, 5, 54, 19);
    hitInfo.setBounds (lastHitSection.getContentArea());

    layoutGrid ({ &thresholdKnob, &sensitivityKnob, &retriggerKnob, &dynAmountKnob, &hpfKnob, &lpfKnob, &dynReleaseKnob,
                  &scMarginKnob },
                4, detectionSection.getContentArea());
    preciseButton.setBounds (detectionSection.getWidth() - 70, 5, 62, 19);

    {
        auto area = velocitySection.getContentArea();
        const auto halfHeight = area.getHeight() / 2;
        velocityCurve.setBounds (area.removeFromLeft (127).withTrimmedTop (14).withTrimmedBottom (14).withTrimmedRight (6));
        layoutGrid ({ &inLowKnob, &inHighKnob, &velCurveKnob }, 3, area.removeFromTop (halfHeight));
        layoutGrid ({ &velMinKnob, &velMaxKnob }, 3, area);
    }

    layoutGrid ({ &noteKnob, &channelKnob, &noteLengthKnob, &midiOffsetKnob }, 2, midiSection.getContentArea());
    thruButton.setBounds (midiSection.getWidth() - 52, 5, 44, 19);
    layoutGrid ({ &gateAttackKnob, &gateHoldKnob, &gateReleaseKnob, &gateRangeKnob }, 2, gateSection.getContentArea());
    layoutGrid ({ &compThresholdKnob, &compRatioKnob, &compKneeKnob, &compAttackKnob, &compReleaseKnob, &compMakeupKnob },
                3, compSection.getContentArea());

    // A display repainting inside a section covers the section's look there with its screen.
    matchSection.coveredArea = roundedInterior (matchDisplay.getBounds(), displayCornerRadius);
    lastHitSection.coveredArea = roundedInterior (hitInfo.getBounds(), displayCornerRadius);
    velocitySection.coveredArea = roundedInterior (velocityCurve.getBounds(), displayCornerRadius);

    {
        auto area = outputSection.getContentArea();
        outputModeBox.setBounds (area.removeFromTop (24));
        area.removeFromTop (4);
        mixKnob.setBounds (area.removeFromTop (area.getHeight() / 2));
        outputGainKnob.setBounds (area);
    }
}

//==============================================================================
void MainPanel::refresh()
{
    drainDisplayFrames();
    drainHitEvents();

    // Each display repaints only what changed; profiles learned or cleared show up without an event.
    waveform.tick();
    velocityCurve.tick();
    hitInfo.tick();
    matchDisplay.tick();

    updateLearnButtons();
    updateStatusLine();
    followCurrentProgram();
}

void MainPanel::drainDisplayFrames()
{
    float inputPeak = 0.0f, outputPeak = 0.0f, gainReduction = 0.0f;
    DisplayFrame frame;
    while (popRecord (processor.displayFifo, processor.displayFrames, frame))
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
    while (popRecord (processor.hitFifo, processor.hitEvents, event))
    {
        waveform.addHit (event);
        hitInfo.showHit (event, processor.describeLateSidechain());
        if (event.outcome != HitOutcome::testNote)
            matchDisplay.showHit (event);
        if (marksVelocity (event.outcome))
            velocityCurve.showHit (event.levelDb, event.velocity);
    }
}

void MainPanel::updateLearnButtons()
{
    blinkPhase = (blinkPhase + 1) % blinkTicks;
    const auto mode = processor.requestedLearnMode.load();
    const auto lit = blinkPhase < blinkOnTicks;

    learnHitButton.setToggleState (mode == 1 && lit, juce::dontSendNotification);
    learnBleedButton.setToggleState (mode == 2 && lit, juce::dontSendNotification);
    learnHitButton.setButtonText (mode == 1 ? "LEARNING " + juce::String (processor.publishedTarget.count.load())
                                            : juce::String ("LEARN HIT"));
    learnBleedButton.setButtonText (mode == 2 ? "LEARNING " + juce::String (processor.publishedBleed.count.load())
                                              : juce::String ("LEARN BLEED"));
}

juce::String MainPanel::buildStatusText() const
{
    const auto lateSidechainOr = [late = processor.describeLateSidechain()] (const juce::String& otherwise)
    {
        return late.isNotEmpty() ? late : otherwise;
    };
    const auto sampleRate = processor.currentSampleRate.load();
    const auto latencyMs = processor.getLatencySamples() * 1000.0 / std::max (sampleRate, 1.0);

    return "Target " + juce::String (processor.publishedTarget.count.load())
         + " / Bleed " + juce::String (processor.publishedBleed.count.load())
         + "    " + lateSidechainOr ("SC " + juce::String (processor.sidechainConnected.load() ? "connected" : "off"))
         + "    Latency " + juce::String (latencyMs, 1) + " ms"
         + "    " + juce::String (sampleRate / 1000.0, 1) + " kHz";
}

juce::Rectangle<int> MainPanel::getStatusArea() const
{
    return juce::Rectangle<int>::leftTopRightBottom (760, 0, std::min (getWidth(), canvasWidth),
                                                     std::min (getHeight(), headerHeight));
}

void MainPanel::updateStatusLine()
{
    auto text = buildStatusText();
    if (text == statusText)
        return;

    statusText = std::move (text);
    if (const auto area = getStatusArea(); ! area.isEmpty())
        repaint (area);
}

void MainPanel::followCurrentProgram()
{
    const auto programId = processor.getCurrentProgram() + 1;
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId (programId, juce::dontSendNotification);
}

} // namespace tamberlo
