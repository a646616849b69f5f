// Impulse-response load and remove buttons. What the rows show afterwards is the timer's job.
#include "MainView.h"

#include "ImpulseResponseReader.h"

void MainView::chooseImpulse (int side)
{
    const juce::String title = side == 0 ? "Impulse response for the Zodadozi 15 side"
                                         : "Impulse response for the MT 15 side";

    // A new chooser replaces (and closes) any earlier one, whose result is then never delivered.
    // It lists every file the reader takes.
    fileChooser = std::make_unique<juce::FileChooser> (title,
                                                       juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                       kelm::impulseFilePatterns(), true, false);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this, side] (const juce::FileChooser& chooser)
                              {
                                  juce::File file;
                                  for (auto& url : chooser.getURLResults())
                                  {
                                      if (url.getScheme() == "file")
                                      {
                                          file = url.getLocalFile();
                                          break;
                                      }
                                  }
                                  impulseChosen (side, file);
                              });
}

void MainView::impulseChosen (int side, const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return; // cancelled

    juce::String error;
    if (! processor.loadImpulse (side, file, error))
        showWarning ("Couldn't load the impulse response", error);
}

void MainView::removeImpulse (int side)
{
    processor.clearImpulse (side);
}
