/*
 * Pins the main panel's layout to exact pixel rectangles on its 1280 x 640 canvas. Each test lists
 * components with the parent they must be attached to and their bounds in that parent's
 * coordinates. expectPlacements checks parent, bounds and visibility for each entry and names the
 * entry on failure. A final test checks that a newly built panel already shows the processor's
 * program list, the default view span, the match label and the tooltips before any refresh.
 */
#include "PanelFixture.h"

namespace tamberlo
{
namespace
{

using MainPanelLayout = test::PanelFixture;

// One expected placement. bounds are relative to parent, and name labels the failure messages.
struct Placement
{
    const char* name;
    juce::Component* component;
    juce::Component* parent;
    juce::Rectangle<int> bounds;
};

// Takes an initializer list so each test can write its table inline. Parent, bounds and visibility
// are checked separately, so a wrong parent and a wrong size show up as distinct failures.
void expectPlacements (std::initializer_list<Placement> placements)
{
    for (const auto& p : placements)
    {
        EXPECT_EQ (p.component->getParentComponent(), p.parent) << p.name;
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.name;
        EXPECT_TRUE (p.component->isVisible()) << p.name;
    }
}

TEST_F (MainPanelLayout, panelLevelComponentsSitAtTheirCanvasPositions)
{
    // The panel fills the whole canvas at 1280 x 640.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1280, 640));
    auto* p = &panel;
    // Margins are 12 px and gaps are 8 px. The bottom row runs 12 + 271 + 8 + 334 + 8 + 143 + 8 +
    // 143 + 8 + 207 + 8 + 118 = 1268, leaving 12 px to the right edge. The top row ends at 54 +
    // 318 = 372, the bottom row starts 8 px lower at 380, and it ends at 628, 12 px above the
    // bottom.
    expectPlacements ({
        { "presetBox", &panel.presetBox, p, { 330, 11, 210, 26 } },
        { "viewBox", &panel.viewBox, p, { 548, 11, 110, 26 } },
        { "freezeButton", &panel.freezeButton, p, { 666, 11, 74, 26 } },
        { "waveform", &panel.waveform, p, { 12, 54, 868, 318 } },
        { "meters", &panel.meters, p, { 886, 58, 60, 310 } },
        { "matchSection", &panel.matchSection, p, { 956, 54, 312, 196 } },
        { "lastHitSection", &panel.lastHitSection, p, { 956, 258, 312, 114 } },
        { "detectionSection", &panel.detectionSection, p, { 12, 380, 271, 248 } },
        { "velocitySection", &panel.velocitySection, p, { 291, 380, 334, 248 } },
        { "midiSection", &panel.midiSection, p, { 633, 380, 143, 248 } },
        { "gateSection", &panel.gateSection, p, { 784, 380, 143, 248 } },
        { "compSection", &panel.compSection, p, { 935, 380, 207, 248 } },
        { "outputSection", &panel.outputSection, p, { 1150, 380, 118, 248 } },
    });
}

TEST_F (MainPanelLayout, soundMatchAndLastHitRowsFillTheirSections)
{
    auto* match = &panel.matchSection;
    auto* last = &panel.lastHitSection;
    // Rows keep an 8 px inset with 4 px gaps: 8 + 77 + 4 = 89, 89 + 81 + 4 = 174, 174 + 67 + 4 =
    // 245, and the last button ends at 304, 8 px short of the 312 px section width. The test
    // button in the header strip also ends at 304.
    expectPlacements ({
        { "matchDisplay", &panel.matchSection.matchDisplay, match, { 8, 32, 296, 92 } },
        { "learnHitButton", &panel.matchSection.learnHitButton, match, { 8, 130, 77, 24 } },
        { "learnBleedButton", &panel.matchSection.learnBleedButton, match, { 89, 130, 81, 24 } },
        { "autoFitButton", &panel.matchSection.autoFitButton, match, { 174, 130, 67, 24 } },
        { "clearButton", &panel.matchSection.clearButton, match, { 245, 130, 59, 24 } },
        { "matchLabel", &panel.matchSection.matchLabel, match, { 8, 160, 88, 24 } },
        { "matchSlider", &panel.matchSection.matchSlider, match, { 96, 160, 124, 24 } },
        { "scBleedButton", &panel.matchSection.scBleedButton, match, { 226, 160, 78, 24 } },
        { "testButton", &panel.lastHitSection.testButton, last, { 250, 5, 54, 19 } },
        { "hitInfo", &panel.lastHitSection.hitInfo, last, { 8, 32, 296, 78 } },
    });
}

TEST_F (MainPanelLayout, knobGridsLeaveTheIntegerRemainderEmpty)
{
    // Header toggles are right-aligned at the same 8 px inset: preciseButton ends at 201 + 62 =
    // 263, which is 271 - 8, and thruButton ends at 91 + 44 = 135, which is 143 - 8.
    auto* det = &panel.detectionSection;
    // In the velocity section the curve spans x 8 to 129. Three 63 px columns then start at 135
    // and end at 324, leaving 2 px before the 326 inset.
    auto* vel = &panel.velocitySection;
    auto* midi = &panel.midiSection;
    auto* gate = &panel.gateSection;
    auto* comp = &panel.compSection;
    // The output section uses its full inner width of 118 - 16 = 102. The box ends at y 56, and
    // the two 92 px knobs follow at 60 and 152, ending at 244.
    auto* out = &panel.outputSection;
    // Knob cells are 63 x 106 from x 8 and y 32, in two rows. The detection section's inner 255 px
    // split four ways gives 63 with 3 px left over. The MIDI and gate sections' 127 px split in
    // two leaves 1 px, and the compressor's 191 px split in three leaves 2 px.
    expectPlacements ({
        // Grid order differs from the declaration order: Dynamic ends the first row.
        { "thresholdKnob", &panel.detectionSection.thresholdKnob, det, { 8, 32, 63, 106 } },
        { "sensitivityKnob", &panel.detectionSection.sensitivityKnob, det, { 71, 32, 63, 106 } },
        { "retriggerKnob", &panel.detectionSection.retriggerKnob, det, { 134, 32, 63, 106 } },
        { "dynAmountKnob", &panel.detectionSection.dynAmountKnob, det, { 197, 32, 63, 106 } },
        { "hpfKnob", &panel.detectionSection.hpfKnob, det, { 8, 138, 63, 106 } },
        { "lpfKnob", &panel.detectionSection.lpfKnob, det, { 71, 138, 63, 106 } },
        { "dynReleaseKnob", &panel.detectionSection.dynReleaseKnob, det, { 134, 138, 63, 106 } },
        { "scMarginKnob", &panel.detectionSection.scMarginKnob, det, { 197, 138, 63, 106 } },
        { "preciseButton", &panel.detectionSection.preciseButton, det, { 201, 5, 62, 19 } },

        { "velocityCurve", &panel.velocitySection.velocityCurve, vel, { 8, 46, 121, 184 } },
        { "inLowKnob", &panel.velocitySection.inLowKnob, vel, { 135, 32, 63, 106 } },
        { "inHighKnob", &panel.velocitySection.inHighKnob, vel, { 198, 32, 63, 106 } },
        { "velCurveKnob", &panel.velocitySection.velCurveKnob, vel, { 261, 32, 63, 106 } },
        { "velMinKnob", &panel.velocitySection.velMinKnob, vel, { 135, 138, 63, 106 } },
        { "velMaxKnob", &panel.velocitySection.velMaxKnob, vel, { 198, 138, 63, 106 } },

        { "noteKnob", &panel.midiSection.noteKnob, midi, { 8, 32, 63, 106 } },
        { "channelKnob", &panel.midiSection.channelKnob, midi, { 71, 32, 63, 106 } },
        { "noteLengthKnob", &panel.midiSection.noteLengthKnob, midi, { 8, 138, 63, 106 } },
        { "midiOffsetKnob", &panel.midiSection.midiOffsetKnob, midi, { 71, 138, 63, 106 } },
        { "thruButton", &panel.midiSection.thruButton, midi, { 91, 5, 44, 19 } },

        { "gateAttackKnob", &panel.gateSection.gateAttackKnob, gate, { 8, 32, 63, 106 } },
        { "gateHoldKnob", &panel.gateSection.gateHoldKnob, gate, { 71, 32, 63, 106 } },
        { "gateReleaseKnob", &panel.gateSection.gateReleaseKnob, gate, { 8, 138, 63, 106 } },
        { "gateRangeKnob", &panel.gateSection.gateRangeKnob, gate, { 71, 138, 63, 106 } },

        { "compThresholdKnob", &panel.compSection.compThresholdKnob, comp, { 8, 32, 63, 106 } },
        { "compRatioKnob", &panel.compSection.compRatioKnob, comp, { 71, 32, 63, 106 } },
        { "compKneeKnob", &panel.compSection.compKneeKnob, comp, { 134, 32, 63, 106 } },
        { "compAttackKnob", &panel.compSection.compAttackKnob, comp, { 8, 138, 63, 106 } },
        { "compReleaseKnob", &panel.compSection.compReleaseKnob, comp, { 71, 138, 63, 106 } },
        { "compMakeupKnob", &panel.compSection.compMakeupKnob, comp, { 134, 138, 63, 106 } },

        { "outputModeBox", &panel.outputSection.outputModeBox, out, { 8, 32, 102, 24 } },
        { "mixKnob", &panel.outputSection.mixKnob, out, { 8, 60, 102, 92 } },
        { "outputGainKnob", &panel.outputSection.outputGainKnob, out, { 8, 152, 102, 92 } },
    });
}

TEST_F (MainPanelLayout, newPanelShowsTheCurrentStateOfEverything)
{
    // The preset items follow the processor's programs, and each item id is one above its program
    // index.
    EXPECT_EQ (panel.presetBox.getNumItems(), processor.getNumPrograms());
    EXPECT_EQ (panel.presetBox.getItemText (0), processor.getProgramName (0));
    EXPECT_EQ (panel.presetBox.getSelectedId(), processor.getCurrentProgram() + 1);
    EXPECT_EQ (panel.presetBox.getTextWhenNothingSelected(), "Factory presets");

    const juce::StringArray viewTexts { "View 1 s", "View 2 s", "View 3 s", "View 5 s", "View 8 s" };
    for (int i = 0; i < viewTexts.size(); ++i)
        EXPECT_EQ (panel.viewBox.getItemText (i), viewTexts[i]);
    // Id 3 is "View 3 s", which matches the waveform's initial 3 s span.
    EXPECT_EQ (panel.viewBox.getSelectedId(), 3);
    EXPECT_EQ (panel.waveform.timeSpanSeconds, 3.0);
    EXPECT_FALSE (panel.waveform.frozen);

    EXPECT_EQ (panel.matchSection.matchLabel.getText(),
               "MATCH " + juce::String (juce::roundToInt (parameterValue ("matchAmount"))) + "%");
    // The tooltip texts come from the panel. The threshold knob's tooltip ends with a double-click
    // reset hint.
    EXPECT_EQ (panel.detectionSection.sensitivityKnob.slider.getTooltip(),
               "How sharp a rise in level must be to count as a new hit. Higher catches softer, slower attacks");
    EXPECT_TRUE (panel.detectionSection.thresholdKnob.slider.getTooltip().endsWith ("  (double-click to reset)"));
    EXPECT_EQ (panel.getStatusText(), juce::String()); // until the first tick
}

} // namespace
} // namespace tamberlo
