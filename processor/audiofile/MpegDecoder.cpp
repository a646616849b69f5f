#include "MpegDecoder.h"

#include "ReadPlan.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace kelm::audiofile
{

namespace
{

// The decoder's I/O: reads of the view at a position of its own; the furthest byte read is kept.
struct Source
{
    const FileView* view = nullptr;
    std::int64_t position = 0;
    std::int64_t reached = 0;

    static Source& of (void* user) { return *static_cast<Source*> (user); }

    static mpg123_ssize_t read (void* user, void* dest, size_t count)
    {
        auto& s = of (user);
        const auto got = static_cast<std::int64_t> (s.view->readSome (s.position, dest, count));
        s.position += got;
        s.reached = std::max (s.reached, s.position);
        return static_cast<mpg123_ssize_t> (got);
    }

    static off_t seek (void* user, off_t offset, int whence)
    {
        auto& s = of (user);
        const std::int64_t base = whence == SEEK_CUR ? s.position : (whence == SEEK_END ? s.view->size() : 0);
        const auto by = static_cast<std::int64_t> (offset);

        if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || (by > 0 && base > INT64_MAX - by) || base + by < 0)
            return -1;

        s.position = base + by;
        return static_cast<off_t> (s.position);
    }
};

struct HandleDeleter
{
    void operator() (mpg123_handle* h) const { mpg123_delete (h); }
};

// libmpg123's global set-up: a no-op since 1.27, but still to be called once, before any handle.
bool libraryReady()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

} // namespace

MpegStart decodeMpegStart (const FileView& view, const Limits& limits)
{
    MpegStart decoded;
    auto& result = decoded.start;
    const auto fail = [&decoded] (Outcome outcome) {
        decoded.start.outcome = outcome;
        decoded.start.mono.clear();
        return decoded;
    };

    if (! libraryReady())
        return fail (Outcome::damaged);

    // Declared first, so that it outlives the handle that reads through it.
    Source source;
    source.view = &view;

    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle (mpg123_new (nullptr, &error));
    auto* h = handle.get();

    if (h == nullptr || error != MPG123_OK)
        return fail (Outcome::damaged);

    // libsndfile 1.2's settings (mpeg_decode.c: float output at the stream's rate, gapless, no
    // Frankenstein streams), and quiet. The view is not peeked at its end, where an ID3v1 tag
    // may be (the end of the stream and such a tag are found where they come), so nothing past
    // the part used is read; it is still seekable, which the parser needs for its check of the
    // first frame's successor and for free-format frame lengths.
    const long addFlags = MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN | MPG123_QUIET
                        | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE;

    if (mpg123_param (h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0) != MPG123_OK
        || mpg123_param (h, MPG123_ADD_FLAGS, addFlags, 0.0) != MPG123_OK
        || mpg123_replace_reader_handle (h, Source::read, Source::seek, nullptr) != MPG123_OK
        || mpg123_open_handle (h, &source) != MPG123_OK)
        return fail (Outcome::damaged);

    // The format of the first frame, which the decoder parses for it. None: no frame it takes.
    long rate = 0;
    int channels = 0, encoding = 0;
    const int formatError = mpg123_getformat (h, &rate, &channels, &encoding);
    decoded.bytesRead = source.reached;

    if (formatError != MPG123_OK)
        return fail (Outcome::damaged);

    if (encoding != MPG123_ENC_FLOAT_32)
        return fail (Outcome::unsupported);

    // MP3 lengths are estimates, so none is planned with: the stream's end is found by reading.
    const auto plan = planRead (static_cast<double> (rate), channels, -1, limits);

    if (plan.outcome != Outcome::read)
        return fail (plan.outcome);

    const auto length = plan.frames;

    // Read in blocks and average as they come: memory stays at the result plus one block.
    constexpr std::int64_t blockFrames = 4096;
    const auto frameBytes = static_cast<std::size_t> (channels) * sizeof (float);
    std::vector<float> block (static_cast<std::size_t> (blockFrames * channels));
    result.mono.assign (static_cast<std::size_t> (length), 0.0f);
    std::int64_t got = 0;

    while (got < length)
    {
        const auto wanted = std::min (blockFrames, length - got);
        const auto wantedBytes = static_cast<std::size_t> (wanted) * frameBytes;
        std::size_t done = 0;
        const int status = mpg123_read (h, block.data(), wantedBytes, &done);
        decoded.bytesRead = source.reached;

        // A format that changes after the first frame's (MPG123_NEW_FORMAT), an error, or part of
        // a frame of samples: damaged. Fewer bytes than asked come only with the stream's end.
        if ((status != MPG123_OK && status != MPG123_DONE) || done > wantedBytes || done % frameBytes != 0
            || (status == MPG123_OK && done < wantedBytes))
            return fail (Outcome::damaged);

        const auto n = static_cast<std::int64_t> (done / frameBytes);
        mixToMono (block.data(), n, channels, result.mono.data() + got);
        got += n;

        if (status == MPG123_DONE)
        {
            decoded.ended = got < length;
            break;
        }
    }

    result.mono.resize (static_cast<std::size_t> (got));
    result.outcome = Outcome::read;
    result.sampleRate = static_cast<double> (rate);
    result.numChannels = channels;
    return decoded;
}

} // namespace kelm::audiofile
