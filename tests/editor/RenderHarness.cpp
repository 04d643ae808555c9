/*
 * Provides the shared test helpers. A global gtest environment starts JUCE's GUI support once for
 * the binary. Helpers render components or drawing code into ARGB images, write them as PNG files
 * and compare them with reference pictures. Others compare images pixel by pixel or hash them, and
 * build mouse events that call a component's handlers directly. Gtest sets the environment up
 * before the first test, so every helper that touches fonts, components or the desktop runs after
 * it.
 */
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamberlo::test
{
namespace
{
    /** JUCE's GUI classes need the message manager and the default fonts; one set-up serves the whole binary. */
    class JuceGuiEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            // Without an application instance JUCE installs a tolerant X error handler instead of exiting.
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
            // Held for the whole run and released in TearDown, so JUCE's GUI state lasts exactly
            // as long as the tests.
            initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        }

        void TearDown() override { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // Registered during static initialisation, before the tests start; gtest takes ownership of
    // the pointer.
    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
} // namespace

juce::Image renderComponent (juce::Component& component, float scale)
{
    // Converted to ARGB so snapshots compare against other ARGB images without format differences;
    // scale sets device pixels per logical pixel.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale)
                    .convertedToFormat (juce::Image::ARGB);
}

juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background)
{
    // Cleared transparent, then filled, so the drawing always starts on the given background.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (TAMBERLO_TEST_OUTPUT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the old picture is deleted first or
    // the new PNG would follow it.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    // A failed write is reported but the file is still returned, so callers can name the path in
    // their own messages.
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

void expectMatchesReference (const juce::Image& image, const juce::String& name)
{
    // Written before comparing, so the current picture is on disk whether or not the check passes.
    const auto written = writePng (image, name);
    const auto referenceFile = juce::File (TAMBERLO_TEST_REFERENCE_DIR).getChildFile (name + ".png");
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    if (! reference.isValid())
    {
        ADD_FAILURE() << "no reference picture " << referenceFile.getFullPathName() << " for " << written.getFullPathName();
        return;
    }
    if (reference.getBounds() != image.getBounds())
    {
        ADD_FAILURE() << name << " is " << image.getBounds().toString() << ", its reference " << reference.getBounds().toString();
        return;
    }

    int differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! coloursClose (image.getPixelAt (x, y), reference.getPixelAt (x, y), 20))
                ++differing;

    // One pixel in a thousand, by integer division, may differ by more than 20 in a channel; a 640
    // by 300 picture allows 192.
    EXPECT_LE (differing, image.getWidth() * image.getHeight() / 1000)
        << name << ": pixels differ from the reference; compare " << written.getFullPathName() << " with "
        << referenceFile.getFullPathName();
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

juce::uint64 imageHash (const juce::Image& image)
{
    // FNV-1a over width, height and every pixel's ARGB value.
    juce::uint64 hash = 14695981039346656037ull;
    const auto mix = [&hash] (juce::uint32 value)
    {
        // Each 32-bit value is fed one byte at a time, lowest byte first.
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (value >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };

    // The size goes in first, so the same pixels in a different shape hash differently.
    mix ((juce::uint32) image.getWidth());
    mix ((juce::uint32) image.getHeight());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mix (pixels.getPixelColour (x, y).getARGB());
    return hash;
}

int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 255;

    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numberOfClicks,
                               juce::ModifierKeys modifiers)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both target and originator, both times are now, and the drag flag is false,
    // as for a still press and release.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, numberOfClicks, false };
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    // The handlers are called directly rather than through the desktop, so the component needs no
    // window; the release takes mouseEventAt's default click count and modifiers.
    component.mouseDown (mouseEventAt (component, centre, 1, juce::ModifierKeys::leftButtonModifier));
    component.mouseUp (mouseEventAt (component, centre));
}

bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    // Inclusive on all four channels, alpha included: a tolerance of 0 means identical colours.
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace tamberlo::test
