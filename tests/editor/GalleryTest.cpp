/*
 * Renders the control gallery at scales 1 and 2 and compares each render with its stored reference
 * picture, "gallery" and "gallery@2x".
 */
#include "ControlGallery.h"
#include "RenderHarness.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

TEST (Gallery, everyControlLooksAsInItsReferencePicture)
{
    TamberloProcessor processor;
    test::ControlGallery gallery (processor);
    gallery.setSize (test::ControlGallery::width, test::ControlGallery::height);

    test::expectMatchesReference (test::renderComponent (gallery), "gallery");
    test::expectMatchesReference (test::renderComponent (gallery, 2.0f), "gallery@2x");
}

} // namespace
} // namespace tamberlo
