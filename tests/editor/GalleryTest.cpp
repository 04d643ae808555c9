#include "ControlGallery.h"
#include "RenderHarness.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

// Writes the picture people compare with the intended look; the checks only guard that it was painted.
TEST (Gallery, paintsEveryControlIntoAPicture)
{
    TamberloProcessor processor;
    test::ControlGallery gallery (processor);
    gallery.setSize (test::ControlGallery::width, test::ControlGallery::height);

    const auto image = test::renderComponent (gallery);
    EXPECT_TRUE (test::writePng (image, "gallery").existsAsFile());
    EXPECT_TRUE (test::writePng (test::renderComponent (gallery, 2.0f), "gallery@2x").existsAsFile());
    EXPECT_EQ (image.getWidth(), test::ControlGallery::width);
}

} // namespace
} // namespace tamberlo
