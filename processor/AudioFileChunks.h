#pragma once

#include <juce_core/juce_core.h>

namespace kelm
{

// Limits on the chunks of a WAV or AIFF file, for the framework's readers, which parse every
// chunk of a file's header before any audio is read.
namespace chunkLimits
{
    // Chunks in the file.
    constexpr int maxChunks = 1024;

    // Bytes of the chunks that the readers expand entry by entry into metadata (cue points,
    // loops, labels, markers, comments, info lists), all together; the readers' cost grows
    // faster than their size.
    constexpr juce::int64 maxListBytes = 16 * 1024;

    // Bytes of the other chunks that the readers read and parse whole (broadcast extension,
    // XML, instrument and loop descriptions), all together.
    constexpr juce::int64 maxMetadataBytes = 256 * 1024;
}

// Checks the chunk structure of a RIFF or RF64 WAVE file or a FORM AIFF/AIFC file before the
// framework's reader sees it, as the reader will walk it: every chunk must lie within the file
// (a final pad byte may be missing), cue-label lists and AIFF marker and comment chunks must
// hold the entries they declare, and the limits above hold. The framework's readers loop
// without end, or for a long time, over chunks that claim more than the file holds.
//
// Returns false when the stream holds such a file whose chunks break these rules; true when
// they keep them, and for any other content (left to the readers of other formats).
bool audioFileChunksAreSound (juce::InputStream& input);

} // namespace kelm
