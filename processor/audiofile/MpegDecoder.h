#pragma once

#include "AudioFileStart.h"
#include "FileView.h"

#include <cstdint>

namespace kelm::audiofile
{

// What decoding the start of an MPEG audio stream came to.
struct MpegStart
{
    // outcome, mono (all channels averaged), sampleRate and numChannels; formatName is the caller's.
    FileStart start;

    // The decoder reported the stream's end before limits.maxSeconds were read: at the end of the
    // bytes shown, or after as many frames as an information frame counts.
    bool ended = false;

    // How far into the view the decoder read: the end of its furthest read.
    std::int64_t bytesRead = 0;
};

// Decodes at most limits.maxSeconds of the MPEG audio stream (layers I to III) that `view` shows
// from its first frame, with libmpg123 set up as libsndfile 1.2 sets it up (32-bit float output
// at the stream's own rate; gapless: an information frame's encoder delay and padding left out,
// and decoding ended after the frames it counts; the stream ended at a frame of another version,
// layer, rate or channel count), so that the samples are those libsndfile gives. Unlike
// libsndfile it reads on to limits.maxSeconds or the stream's end whatever length it would
// estimate (without an information frame: the file's size over the first frame's bit rate), and
// it does not look at the view's end for a tag: it reads the frames it decodes and, to check the
// first, the header of the second.
//
// An error the decoder reports (no frame it takes included), a change of format within the
// stream, or a read that gives fewer samples than asked without the stream's end is `damaged`; a
// rate or channel count outside the limits `unsupported`; more samples than
// limits.maxSamplesRead `tooLarge`. The caller checks the frames' chain (mpegFramesChain) and
// the minimum length.
MpegStart decodeMpegStart (const FileView& view, const Limits& limits);

} // namespace kelm::audiofile
