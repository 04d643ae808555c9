/*
 * Drives the main panel's buttons, menus and combo boxes through the shared panel fixture and
 * checks what each one reaches. The targets are the editor link's learn mode and learned counts,
 * parameter values, the processor's program and MIDI output, and the panel's own displays. Tests
 * click or select the way a user would, or set a parameter the way a host would. They then read
 * the result back through the fixture, running a processing block first where the effect shows
 * only there.
 */
#include "PanelFixture.h"
#include "RenderHarness.h"

namespace tamberlo
{
namespace
{

using MainPanelCommands = test::PanelFixture;

TEST_F (MainPanelCommands, learnButtonsSwitchModesAndOnlyLearnHitSwitchesMatchingOn)
{
    using Mode = LearnMode;
    // modeBefore is requested on the link first, and learnHit picks which of the two learn buttons
    // is clicked.
    struct Case { const char* what; Mode modeBefore; bool learnHit; Mode modeAfter; bool matchOnAfter; };
    const Case cases[] {
        { "LEARN HIT starts target learning", Mode::off, true, Mode::target, true },
        { "LEARN HIT while learning bleed switches straight over", Mode::bleed, true, Mode::target, true },
        { "LEARN HIT again stops, leaving matching as it was", Mode::target, true, Mode::off, false },
        { "LEARN BLEED starts bleed learning", Mode::off, false, Mode::bleed, false },
        { "LEARN BLEED while learning the target switches straight over", Mode::target, false, Mode::bleed, false },
        { "LEARN BLEED again stops", Mode::bleed, false, Mode::off, false },
    };

    for (const auto& c : cases)
    {
        // Matching is switched off before every case, so matchOnAfter shows whether the click
        // itself turned it on.
        setParameter ("matchEnable", 0.0f);
        link.requestLearnMode (c.modeBefore);
        test::click (c.learnHit ? panel.matchSection.learnHitButton : panel.matchSection.learnBleedButton);
        EXPECT_EQ (link.getRequestedLearnMode(), c.modeAfter) << c.what;
        EXPECT_EQ (parameterValue ("matchEnable") > 0.5f, c.matchOnAfter) << c.what;
    }

    // Stopping target learning never switches matching off.
    setParameter ("matchEnable", 1.0f);
    // Here matching is already on, so stopping target learning must leave it on.
    link.requestLearnMode (LearnMode::target);
    test::click (panel.matchSection.learnHitButton);
    EXPECT_EQ (link.getRequestedLearnMode(), LearnMode::off);
    EXPECT_GT (parameterValue ("matchEnable"), 0.5f);
}

TEST_F (MainPanelCommands, clearMenuShowsTheCountsAtOpeningAndEachItemDoesOneThing)
{
    // The menu texts take the counts published at this point: 5 target hits and no bleed hits.
    publishLearnedCounts (5, 0);

    juce::StringArray texts;
    std::vector<int> ids;
    const auto menu = panel.matchSection.createClearMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().isSeparator ? "---" : it.getItem().text);
        ids.push_back (it.getItem().itemID);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "Clear learned target (5 hits)", "Clear learned bleed (0 hits)",
                                           "Clear all", "---", "Reset hit counters" }));
    // Items have ids 1 to 4 in menu order. The separator reports 0, the same id that the dismissed
    // case hands to handleClearMenuResult.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 0, 4 }));

    struct Case { int itemId; bool clearsTarget, clearsBleed, resetsCounters; };
    const Case cases[] {
        { 0, false, false, false }, // dismissed
        { 1, true, false, false },
        { 2, false, true, false },
        { 3, true, true, false },
        { 4, false, false, true },
    };
    for (const auto& c : cases)
    {
        // Every case starts from the same state: 5 target and 4 bleed hits learned, and one
        // triggered plus one rejected hit counted by the hit info, so the counts total 2.
        publishLearnedCounts (5, 4);
        panel.lastHitSection.hitInfo.resetCounters();
        panel.lastHitSection.hitInfo.showHit (hit (HitOutcome::triggered));
        panel.lastHitSection.hitInfo.showHit (hit (HitOutcome::rejectedMatch));

        panel.matchSection.handleClearMenuResult (c.itemId);
        // The learned counts are read only after a processing block has run following the menu
        // choice.
        processBlock();
        EXPECT_EQ (link.getTarget().count.load(), c.clearsTarget ? 0 : 5) << c.itemId;
        EXPECT_EQ (link.getBleed().count.load(), c.clearsBleed ? 0 : 4) << c.itemId;
        const auto& hitInfo = panel.lastHitSection.hitInfo;
        EXPECT_EQ (hitInfo.getTriggeredCount() + hitInfo.getRejectedCount(), c.resetsCounters ? 0 : 2) << c.itemId;
    }
}

TEST_F (MainPanelCommands, testAndAutoFitButtonsReachTheProcessor)
{
    // The TEST button must produce exactly one note-on, with velocity 100, in the next processed
    // block.
    test::click (panel.lastHitSection.testButton);
    std::vector<int> noteOnVelocities;
    for (const auto event : processBlock())
        if (event.getMessage().isNoteOn())
            noteOnVelocities.push_back (event.getMessage().getVelocity());
    EXPECT_EQ (noteOnVelocities, std::vector<int> { 100 });

    // Nothing learned: auto-fit changes nothing.
    const auto threshold = parameterValue ("threshold");
    test::click (panel.matchSection.autoFitButton);
    EXPECT_EQ (parameterValue ("threshold"), threshold);

    // With learnedMin -20 and learnedMax -18, auto-fit sets the threshold 6 dB below the minimum,
    // at -26, and inHigh 1 dB above the maximum, at -17.
    LearnedState learned;
    learned.learnedMin = -20.0f;
    learned.learnedMax = -18.0f;
    link.restore (learned);
    test::click (panel.matchSection.autoFitButton);
    EXPECT_NEAR (parameterValue ("threshold"), -26.0f, 1.0e-4f);
    EXPECT_NEAR (parameterValue ("inHigh"), -17.0f, 1.0e-4f);
}

TEST_F (MainPanelCommands, disabledSectionsDimTheirControlsWhateverSwitchesThem)
{
    auto& gs = panel.gateSection;
    auto& cs = panel.compSection;
    auto& ms = panel.matchSection;
    // Each group lists the controls that dim when its section's enable parameter is off.
    const std::vector<juce::Component*> gate { &gs.gateAttackKnob, &gs.gateHoldKnob, &gs.gateReleaseKnob, &gs.gateRangeKnob };
    const std::vector<juce::Component*> comp { &cs.compThresholdKnob, &cs.compRatioKnob, &cs.compKneeKnob,
                                               &cs.compAttackKnob, &cs.compReleaseKnob, &cs.compMakeupKnob };
    const std::vector<juce::Component*> match { &ms.matchSlider, &ms.matchLabel };
    // These controls stay at full alpha whichever section is switched off, and that includes the
    // detection threshold knob.
    const std::vector<juce::Component*> neverDimmed { &ms.learnHitButton, &ms.learnBleedButton, &ms.clearButton,
                                                      &ms.autoFitButton, &ms.scBleedButton, &ms.matchDisplay,
                                                      &panel.detectionSection.thresholdKnob };

    const auto expectAlpha = [] (const std::vector<juce::Component*>& group, float alpha, const char* what)
    {
        for (auto* component : group)
            EXPECT_NEAR (component->getAlpha(), alpha, 1.0f / 255.0f) << what; // JUCE keeps alpha in 8 bits
    };

    struct Case { const char* parameter; const std::vector<juce::Component*>* group; };
    // Each enable parameter is set directly rather than through its switch, so the dimming must
    // follow the parameter value itself.
    for (const Case c : { Case { "gateEnable", &gate }, Case { "compEnable", &comp }, Case { "matchEnable", &match } })
    {
        setParameter (c.parameter, 0.0f); // as host automation would
        expectAlpha (*c.group, Section::dimmedAlpha, c.parameter);
        expectAlpha (neverDimmed, 1.0f, c.parameter);
        EXPECT_TRUE (c.group->front()->isEnabled()) << c.parameter; // dimmed, still operable

        setParameter (c.parameter, 1.0f);
        expectAlpha (*c.group, 1.0f, c.parameter);
    }

    // LEARN HIT switching matching on brightens the match controls too.
    setParameter ("matchEnable", 0.0f);
    // LEARN HIT turns matchEnable on, and the match group returns to full alpha through that same
    // parameter.
    test::click (panel.matchSection.learnHitButton);
    expectAlpha (match, 1.0f, "after LEARN HIT");
}

TEST_F (MainPanelCommands, presetViewFreezeAndOutputModeBoxesDriveWhatTheyName)
{
    // A preset choice loads the program; knobs and the match label follow.
    panel.presetBox.setSelectedId (3, juce::sendNotificationSync);
    // Combo box ids start at 1, so id 3 selects program index 2. The threshold knob and the match
    // label then show the loaded values.
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_EQ (panel.detectionSection.thresholdKnob.slider.getValue(), (double) parameterValue ("threshold"));
    EXPECT_EQ (panel.matchSection.matchLabel.getText(),
               "MATCH " + juce::String (juce::roundToInt (parameterValue ("matchAmount"))) + "%");

    // A wheel zoom leaves the view box on "Custom"; choosing an item sets the span from the table again.
    panel.waveform.mouseWheelMove (test::mouseEventAt (panel.waveform, { 400.0f, 150.0f }),
                                   juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
    // A wheel move over the waveform changes its span away from the initial 3 s, and the view box
    // then shows no selected item.
    EXPECT_NE (panel.waveform.timeSpanSeconds, 3.0);
    EXPECT_EQ (panel.viewBox.getSelectedId(), 0);
    EXPECT_EQ (panel.viewBox.getText(), "Custom");
    // Id 5 is the fifth entry, "View 8 s".
    panel.viewBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (panel.waveform.timeSpanSeconds, 8.0);

    test::click (panel.freezeButton);
    EXPECT_TRUE (panel.waveform.frozen);
    test::click (panel.freezeButton);
    EXPECT_FALSE (panel.waveform.frozen);

    // The second item ("Listen Detect") is the parameter's second choice, both ways.
    panel.outputSection.outputModeBox.setSelectedId (2, juce::sendNotificationSync);
    // Id 2 maps to choice index 1, and in the other direction value 2 maps to id 3.
    EXPECT_EQ (parameterValue ("outputMode"), 1.0f);
    setParameter ("outputMode", 2.0f);
    EXPECT_EQ (panel.outputSection.outputModeBox.getSelectedId(), 3);
    EXPECT_EQ (panel.outputSection.outputModeBox.getItemText (1), "Listen Detect");

    // Each click must flip its parameter across 0.5 and leave the button's own toggle state
    // matching the new value.
    for (auto [button, id] : { std::pair<juce::Button*, const char*> { &panel.midiSection.thruButton, "midiThru" },
                               { &panel.matchSection.scBleedButton, "scEnable" },
                               { &panel.detectionSection.preciseButton, "detectMode" } })
    {
        const auto before = parameterValue (id) > 0.5f;
        test::click (*button);
        EXPECT_NE (parameterValue (id) > 0.5f, before) << id;
        EXPECT_EQ (button->getToggleState(), ! before) << id;
    }
}

} // namespace
} // namespace tamberlo
