// The test display has no window manager. The framework then asks for window properties the
// display does not know, and the X errors this causes end any process that is not a
// framework application (those get an error handler that ignores them). This file installs
// such a handler for the tests and benchmarks, which need the X declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "OnScreen.h"

namespace kelm::test
{
namespace
{
void ignoreXErrors()
{
    static const bool installed = []
    {
        juce::XWindowSystem::getInstance(); // loads the X library
        juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

OnScreen::OnScreen (juce::Component& c) : component (c)
{
    ignoreXErrors();
    component.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    component.setVisible (true);
}

OnScreen::~OnScreen()
{
    component.removeFromDesktop();
}
} // namespace kelm::test
