#include "FlacStream.h"

#include "FileView.h"
#include "Id3Tags.h"
#include "ReadPlan.h"

#include <FLAC/export.h>
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kelm::audiofile
{

namespace
{

// Real files carry a handful of metadata blocks; this budget is far above that and keeps a file
// of empty blocks from costing more than a moment.
constexpr int maxMetadataBlocks = 10000;

constexpr std::int64_t streamInfoSize = 34;
constexpr std::int64_t viewHeadSize = 4 + 4 + streamInfoSize; // "fLaC", block header, STREAMINFO

// Frames mixed at a time: what is held besides the result.
constexpr std::int64_t mixFrames = 4096;

// The decoder's reads are handed out in pieces of at most this size, so that what it buffers
// ahead of the frames used stays small.
constexpr std::size_t maxReadBytes = 8192;

// Bytes that the frames of n samples per channel may take, far beyond what any encoder writes:
// eight bytes a sample and channel, a frame of the largest block size more, and room for frame
// headers. A frame cut short into zeros would otherwise let the decoder read its residual's
// unary codes on through whatever follows.
std::int64_t frameBytesBound (std::int64_t samples, int channels)
{
    constexpr std::int64_t largestBlock = 65535;
    return (samples + largestBlock) * channels * 8 + (std::int64_t (1) << 20);
}

// Where a native stream's STREAMINFO and first frame are, found by walking the tags and
// metadata block headers with positioned reads: no other block is ever read.
struct NativeLayout
{
    Outcome outcome = Outcome::read;
    std::int64_t streamInfoAt = 0; // the STREAMINFO body
    std::int64_t framesAt = 0;     // the first frame
};

NativeLayout locateNative (const FileBytes& file)
{
    auto p = skipId3v2Tags (file);
    unsigned char magic[4];

    if (p < 0 || ! file.readAt (p, magic, sizeof (magic)) || std::memcmp (magic, "fLaC", 4) != 0)
        return { Outcome::notItsFormat };

    p += 4;
    NativeLayout layout;

    // Metadata blocks: a header (last flag, 7-bit type, 24-bit length) and a body. STREAMINFO
    // comes first and only once; type 127 is invalid.
    for (int n = 0;; ++n)
    {
        unsigned char b[4];

        if (n == maxMetadataBlocks || ! file.readAt (p, b, 4))
            return { Outcome::damaged };

        const bool last = (b[0] & 0x80) != 0;
        const int type = b[0] & 0x7f;
        const auto length = std::int64_t (b[1]) << 16 | std::int64_t (b[2]) << 8 | std::int64_t (b[3]);

        if ((n == 0) != (type == 0) || type == 127 || (type == 0 && length != streamInfoSize))
            return { Outcome::damaged };

        if (n == 0)
            layout.streamInfoAt = p + 4;

        p += 4 + length;

        if (p > file.size())
            return { Outcome::damaged };

        if (last)
            break;
    }

    layout.framesAt = p;
    return layout;
}

// What the decoder reads and what it has decoded so far.
struct Decoding
{
    explicit Decoding (const FileBytes& file) : view (file) {}

    // The bytes the decoder sees, where it reads next and where it must stop.
    FileView view;
    std::int64_t position = 0;
    std::int64_t end = INT64_MAX;

    std::int64_t readableEnd() const { return std::min (view.size(), end); }

    bool failed = false; // an error reported, a frame out of sequence or unlike STREAMINFO
    bool hasInfo = false;
    FLAC__StreamMetadata_StreamInfo info {};

    std::int64_t wanted = 0; // frames to read: set once STREAMINFO is known
    std::vector<float> mono;
    std::vector<float> block;
    std::int64_t got = 0;
    std::uint64_t nextSample = 0; // the first sample the next frame must start at
    std::uint64_t nextFrame = 0;  // the number the next frame must carry
    int framesWritten = 0;        // by the current call into the decoder

    static Decoding& of (void* user) { return *static_cast<Decoding*> (user); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes, void* user)
    {
        auto& d = of (user);

        // Once the stream is known to be bad nothing more is read: the decoder would otherwise
        // search the rest of the file for a frame.
        if (d.failed || *bytes == 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        const auto length = d.readableEnd();

        if (d.position >= length)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        const auto n = static_cast<std::size_t> (std::min<std::int64_t> ({ static_cast<std::int64_t> (*bytes),
                                                                           static_cast<std::int64_t> (maxReadBytes),
                                                                           length - d.position }));

        // A file that reads shorter than its size has changed or failed underneath.
        if (d.view.readSome (d.position, buffer, n) != n)
        {
            d.failed = true;
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        d.position += static_cast<std::int64_t> (n);
        *bytes = n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* user)
    {
        *offset = static_cast<FLAC__uint64> (of (user).position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus size (const FLAC__StreamDecoder*, FLAC__uint64* length, void* user)
    {
        *length = static_cast<FLAC__uint64> (of (user).view.size());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* user)
    {
        const auto& d = of (user);
        return d.position >= d.readableEnd();
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* user)
    {
        auto& d = of (user);

        if (block->type != FLAC__METADATA_TYPE_STREAMINFO || d.hasInfo)
            return;

        d.info = block->data.stream_info;
        d.hasInfo = true;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user)
    {
        of (user).failed = true;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* user)
    {
        auto& d = of (user);
        const auto& h = frame->header;

        // Each frame must follow the one before it, sample for sample: libFLAC numbers frames
        // of fixed-blocksize streams by sample once STREAMINFO gives the block size, but may
        // pass the frame number on.
        const bool inSequence = h.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                                    ? h.number.sample_number == d.nextSample
                                    : h.number.frame_number == d.nextFrame;

        // One call decodes one frame: a second is one that libFLAC made up to fill a gap.
        if (d.failed || ++d.framesWritten > 1 || ! inSequence || h.channels != d.info.channels || h.bits_per_sample != d.info.bits_per_sample
            || h.sample_rate != d.info.sample_rate || h.blocksize == 0)
        {
            d.failed = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        d.nextSample += h.blocksize;
        ++d.nextFrame;

        // Integers scaled by 1 / 2^(bits - 1) in single precision, as libsndfile reads FLAC.
        const int channels = static_cast<int> (h.channels);
        const float scale = std::ldexp (1.0f, 1 - static_cast<int> (h.bits_per_sample));
        const auto take = std::min<std::int64_t> (h.blocksize, d.wanted - d.got);

        for (std::int64_t start = 0; start < take; start += mixFrames)
        {
            const auto n = std::min (mixFrames, take - start);

            for (std::int64_t i = 0; i < n; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    d.block[static_cast<std::size_t> (i * channels + ch)] = static_cast<float> (buffer[ch][start + i]) * scale;

            mixToMono (d.block.data(), n, channels, d.mono.data() + d.got);
            d.got += n;
        }

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
};

struct DecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};

// The first Ogg packet of a FLAC stream starts with 0x7f "FLAC".
bool oggStartsAsFlac (const FileView& view)
{
    unsigned char h[27];

    if (view.readSome (0, h, sizeof (h)) != sizeof (h) || std::memcmp (h, "OggS", 4) != 0)
        return false;

    unsigned char mark[5];
    return view.readSome (27 + h[26], mark, sizeof (mark)) == sizeof (mark) && std::memcmp (mark, "\x7f" "FLAC", 5) == 0;
}

} // namespace

FileStart decodeFlacStart (const FileBytes& file, bool inOgg, const Limits& limits, const FileView* oggView)
{
    FileStart result;
    const auto fail = [&result] (Outcome outcome) { result.outcome = outcome; return result; };

    // Declared before the decoder, which calls into it until it is deleted.
    Decoding d (file);

    if (inOgg)
    {
        // The caller has walked the stream's pages that hold the part used (capture pattern,
        // checksum, sequence numbers and the byte budgets) and shows only them: the decoder's
        // Ogg layer meets no unbounded run of header pages nor another stream. Without such a
        // view, an audio page that libogg drops (a bad checksum, a gap in the sequence) leaves a
        // gap in the frames, which libFLAC fills with one of its own: refused below. A stream
        // with an open length cut inside a page ends as if after a whole frame; only the
        // caller's walk, which tells whether it met the end-of-stream page, tells the two apart.
        if (FLAC_API_SUPPORTS_OGG_FLAC == 0)
            return fail (Outcome::unsupported);

        if (oggView != nullptr)
            d.view = *oggView;
        else
            d.view.addRest (0);

        if (! oggStartsAsFlac (d.view))
            return fail (Outcome::notItsFormat);
    }
    else
    {
        const auto layout = locateNative (file);

        if (layout.outcome != Outcome::read)
            return fail (layout.outcome);

        // The decoder sees "fLaC", STREAMINFO marked as the last block, then the frames.
        std::vector<unsigned char> head { 'f', 'L', 'a', 'C', 0x80, 0, 0, static_cast<unsigned char> (streamInfoSize) };
        head.resize (viewHeadSize);

        if (! file.readAt (layout.streamInfoAt, head.data() + 8, streamInfoSize))
            return fail (Outcome::damaged);

        d.view.addBytes (std::move (head));
        d.view.addRest (layout.framesAt);
    }

    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());

    if (decoder == nullptr
        || ! FLAC__stream_decoder_set_md5_checking (decoder.get(), false)
        || ! FLAC__stream_decoder_set_metadata_ignore_all (decoder.get())
        || ! FLAC__stream_decoder_set_metadata_respond (decoder.get(), FLAC__METADATA_TYPE_STREAMINFO))
        return fail (Outcome::damaged);

    const auto init = inOgg
        ? FLAC__stream_decoder_init_ogg_stream (decoder.get(), Decoding::read, nullptr, Decoding::tell, Decoding::size, Decoding::atEnd,
                                                Decoding::write, Decoding::metadata, Decoding::error, &d)
        : FLAC__stream_decoder_init_stream (decoder.get(), Decoding::read, nullptr, Decoding::tell, Decoding::size, Decoding::atEnd,
                                            Decoding::write, Decoding::metadata, Decoding::error, &d);

    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return fail (init == FLAC__STREAM_DECODER_INIT_STATUS_UNSUPPORTED_CONTAINER ? Outcome::unsupported : Outcome::damaged);

    if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()) || d.failed || ! d.hasInfo)
        return fail (Outcome::damaged);

    // A total of zero is a length left open.
    const bool declared = d.info.total_samples > 0;
    const auto declaredFrames = static_cast<std::int64_t> (std::min<FLAC__uint64> (d.info.total_samples, INT64_MAX));
    const auto plan = planRead (d.info.sample_rate, static_cast<int> (d.info.channels), declared ? declaredFrames : -1, limits);

    if (plan.outcome != Outcome::read)
        return fail (plan.outcome);

    d.wanted = plan.frames;

    // The frames of what is used lie within a bounded stretch after the head.
    if (! inOgg)
        d.end = viewHeadSize + frameBytesBound (plan.frames, static_cast<int> (d.info.channels));

    d.mono.assign (static_cast<std::size_t> (plan.frames), 0.0f);
    d.block.resize (static_cast<std::size_t> (mixFrames * d.info.channels));

    // Where the last whole frame ends in the native view: a stream whose bytes run out inside a
    // frame only leaves the decoder at its end, without an error.
    FLAC__uint64 framesEnd = 0;

    if (! inOgg && ! FLAC__stream_decoder_get_decode_position (decoder.get(), &framesEnd))
        return fail (Outcome::damaged);

    // Frame by frame, until the frames cover what is used or the stream ends.
    while (d.got < d.wanted)
    {
        d.framesWritten = 0;
        const auto readBefore = d.position;

        if (! FLAC__stream_decoder_process_single (decoder.get()) || d.failed)
            return fail (Outcome::damaged);

        if (d.framesWritten > 0)
        {
            if (! inOgg && ! FLAC__stream_decoder_get_decode_position (decoder.get(), &framesEnd))
                return fail (Outcome::damaged);
        }
        else if (FLAC__stream_decoder_get_state (decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            if (! inOgg && framesEnd != static_cast<FLAC__uint64> (d.view.size()))
                return fail (Outcome::damaged);

            break;
        }
        else if (d.position == readBefore)
        {
            return fail (Outcome::damaged); // neither a frame nor a byte further: never loop on it
        }
    }

    if (declared && d.got < d.wanted)
        return fail (Outcome::damaged);

    if (d.got < limits.minFrames)
        return fail (Outcome::empty);

    d.mono.resize (static_cast<std::size_t> (d.got));
    result.outcome = Outcome::read;
    result.mono = std::move (d.mono);
    result.sampleRate = d.info.sample_rate;
    result.numChannels = static_cast<int> (d.info.channels);
    return result;
}

} // namespace kelm::audiofile
