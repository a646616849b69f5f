#pragma once

#include "AudioFileStart.h"
#include "FileView.h"

namespace kelm::audiofile
{

enum class OggCodec { vorbis, opus, flac };

struct OggAudio
{
    Outcome outcome = Outcome::read; // `read`: the stream was found and its pages walked
    OggCodec codec = OggCodec::vorbis;
    bool ended = false;              // the walk ended at the stream's end-of-stream page
};

// Finds the audio stream of an Ogg file and walks its pages once, building the view its decoder
// is to be shown. The stream is the first of a codec read here (Vorbis, Opus, FLAC) among the
// streams' first pages, which the format puts at the start of the file: the file's first page
// and the pages with the beginning-of-stream flag that follow it. Other streams (a Skeleton, a
// video, another codec) are passed over; none of a codec read here is `unsupported`. ID3v2
// tags in front of the first page are passed over (see skipId3v2Tags); tags it refuses, or no
// page behind them, are `notItsFormat`. Of a chained file (streams one after another) only the
// first stream is walked.
//
// The walk goes from the first page until the stream has ended (its end-of-stream page)
// or its granule position covers `seconds` (the codec's rate and, for Opus, its pre-skip, from
// the identification header). Every page walked must be whole with its checksum; the stream's
// pages must follow one another in sequence. `damaged`: a page that is not, a file that ends
// before the walk does, a page that starts more than maxBytesBefore bytes past the first page
// before the stream's first audio page (the first with a granule position of 1 or more), or more
// than maxBytesBefore bytes past the stream's last page after it; an identification header too
// short to give the rate. Vorbis and Opus streams also: header packets not on pages of their own (the
// identification header alone on the first page, the last header ending its page), which the
// format requires, a comment header without its magic, Vorbis headers that libvorbis refuses or
// an audio packet that it would not decode (a header-type packet among the audio).
//
// The view holds only the stream's pages walked, in order, and no more: what follows them is
// never read. A Vorbis or Opus stream's comment header is shown empty, on pages of its own (the
// identification header's page numbered so that the sequence runs on unbroken), so that a large
// picture in the comments is never handed to the decoder; an Opus identification header's input
// rate is shown as 48000, at which Opus always decodes. An empty page that ends a Vorbis or Opus
// stream, after an audio page, is shown folded into that page (see StreamPages::addAudio).
OggAudio viewOggAudio (const FileBytes& file, double seconds, std::int64_t maxBytesBefore, FileView& view);

} // namespace kelm::audiofile
