#include "TamberloEditor.h"

#include "Palette.h"
#include "processor/TamberloProcessor.h"

namespace tamberlo
{

TamberloEditor::TamberloEditor (TamberloProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      mainPanel (processorToUse)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (mainPanel);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio ((double) MainPanel::canvasWidth / MainPanel::canvasHeight);
    setSize (MainPanel::canvasWidth, MainPanel::canvasHeight);

    // Last, so the refresh never meets a half-built panel.
    startTimer (refreshIntervalMs);
}

TamberloEditor::~TamberloEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void TamberloEditor::paint (juce::Graphics& g)
{
    // The panel paints every pixel it covers (JUCE cannot tell, as it is scaled); only the seams at its
    // scaled edges need the background under them.
    g.excludeClipRegion (mainPanel.getBoundsInParent().reduced (1));
    g.fillAll (Palette::background);
}

void TamberloEditor::resized()
{
    // Only the width sets the scale; the fixed aspect ratio keeps the height in step.
    const auto scale = (float) getWidth() / (float) MainPanel::canvasWidth;
    mainPanel.setTransform (juce::AffineTransform::scale (scale));
    mainPanel.setBounds (0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight);
}

void TamberloEditor::timerCallback()
{
    mainPanel.refresh();
}

} // namespace tamberlo
