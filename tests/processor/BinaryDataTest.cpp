/*
 * Checks the resources embedded by the generated BinaryData code against their source files under
 * KELM_RESOURCES_DIR, by bytes or by size, and tests lookups by resource name and by original
 * filename. Resource names are the file names with the hyphen dropped and the dot turned into an
 * underscore, so "SADE-ExtraBold.ttf" becomes "SADEExtraBold_ttf".
 */
#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// If the file can't be read the block stays empty, so a missing source shows up as a size
// mismatch.
juce::MemoryBlock sourceFile (const char* name)
{
    juce::MemoryBlock data;
    juce::File (KELM_RESOURCES_DIR).getChildFile (name).loadFileAsData (data);
    return data;
}

TEST (BinaryDataTest, PhotoIsTheBaselineJpegFromResources)
{
    // The -1 shows whether getNamedResource writes the size: a found resource sets it to its byte
    // count, and an unknown name sets it to 0.
    int size = -1;
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource ("zef_jpg", size));
    ASSERT_NE (bytes, nullptr);
    const auto file = sourceFile ("zef.jpg");
    ASSERT_EQ ((size_t) size, file.getSize());
    EXPECT_EQ (std::memcmp (bytes, file.getData(), file.getSize()), 0);
    EXPECT_EQ (size, BinaryData::zef_jpgSize);
    // A JPEG begins with the start-of-image marker FF D8 and ends with the end-of-image marker FF
    // D9.
    EXPECT_EQ (bytes[0], 0xFF);
    EXPECT_EQ (bytes[1], 0xD8);
    EXPECT_EQ (bytes[size - 2], 0xFF);
    EXPECT_EQ (bytes[size - 1], 0xD9);
    // Two zero bytes follow the embedded data, past the reported size.
    EXPECT_EQ (bytes[size], 0);
    EXPECT_EQ (bytes[size + 1], 0);

    const auto image = juce::ImageFileFormat::loadFrom (bytes, (size_t) size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 240);
    EXPECT_EQ (image.getHeight(), 240);
}

TEST (BinaryDataTest, FontIsATrueTypeFile)
{
    int size = -1;
    const auto* bytes = reinterpret_cast<const unsigned char*> (BinaryData::getNamedResource ("SADEExtraBold_ttf", size));
    ASSERT_NE (bytes, nullptr);
    EXPECT_EQ ((size_t) size, sourceFile ("SADE-ExtraBold.ttf").getSize());
    EXPECT_EQ (size, BinaryData::SADEExtraBold_ttfSize);
    // A TrueType font begins with the version tag 0x00010000.
    const unsigned char tag[] = { 0x00, 0x01, 0x00, 0x00 };
    EXPECT_EQ (std::memcmp (bytes, tag, 4), 0);
}

TEST (BinaryDataTest, ListsBothResourcesInOrder)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, 2);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "zef_jpg");
    EXPECT_STREQ (BinaryData::namedResourceList[1], "SADEExtraBold_ttf");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "zef.jpg");
    EXPECT_STREQ (BinaryData::originalFilenames[1], "SADE-ExtraBold.ttf");
}

TEST (BinaryDataTest, UnknownNamesFindNothing)
{
    // Original filenames, the empty string and a case variant all miss, because only exact
    // generated names match.
    for (const char* name : { "zef.jpg", "", "SADE-ExtraBold.ttf", "zef_JPG" })
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (BinaryDataTest, OriginalFileNamesAreLookedUpExactly)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("SADEExtraBold_ttf"), "SADE-ExtraBold.ttf");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("zef_jpg"), "zef.jpg");
    // The lookup of original filenames is case-sensitive too, so a lower-cased resource name finds
    // nothing.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("sadeextrabold_ttf"), nullptr);
}

} // namespace
