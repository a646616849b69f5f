#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Runs the host tests with a message manager, like a DAW's message thread, and with an empty
// home folder so that installed copies of the plug-ins never shadow the bundles under test.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    auto home = std::filesystem::temp_directory_path() / ("kelm-host-home-" + std::to_string (::getpid()));
    std::filesystem::create_directories (home);
    ::setenv ("HOME", home.c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        kelm::host::releaseFormats();
    }
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
