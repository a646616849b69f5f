#include "AudioFileStart.h"

#include "ContainerChunks.h"
#include "FileView.h"
#include "FlacStream.h"
#include "MpegFrames.h"
#include "OggStream.h"
#include "ReadPlan.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelm::audiofile
{

namespace
{

enum class Family { none, wave, aiff, flac, ogg, mpeg };

Family familyOfExtension (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    const auto name = path.substr (slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.find_last_of ('.');

    if (dot == std::string::npos)
        return Family::none;

    auto ext = name.substr (dot + 1);
    std::transform (ext.begin(), ext.end(), ext.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });

    if (ext == "wav" || ext == "bwf")   return Family::wave;
    if (ext == "aif" || ext == "aiff" || ext == "aifc") return Family::aiff;
    if (ext == "flac")                  return Family::flac;
    if (ext == "ogg" || ext == "oga" || ext == "opus") return Family::ogg;
    if (ext == "mp3")                   return Family::mpeg;
    return Family::none;
}

const char* nameOf (Family family)
{
    switch (family)
    {
        case Family::wave: return "WAV";
        case Family::aiff: return "AIFF";
        case Family::flac: return "FLAC";
        case Family::ogg:  return "Ogg";
        case Family::mpeg: return "MP3";
        case Family::none: break;
    }

    return "";
}

// The first bytes of each container; MP3 streams may start with anything.
bool startsAsFamily (const FileBytes& file, Family family)
{
    unsigned char h[12] = {};
    file.readSome (0, h, sizeof (h));
    const auto is = [&h] (int at, const char* text) { return std::memcmp (h + at, text, 4) == 0; };

    switch (family)
    {
        case Family::wave: return (is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE");
        case Family::aiff: return is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"));
        case Family::flac: return is (0, "fLaC") || std::memcmp (h, "ID3", 3) == 0;
        case Family::ogg:  return is (0, "OggS");
        case Family::mpeg: return true;
        case Family::none: break;
    }

    return false;
}

// What libsndfile reported must be the family's container (FLAC goes to libFLAC instead).
bool decodedAsFamily (int format, Family family)
{
    const int major = format & SF_FORMAT_TYPEMASK;

    switch (family)
    {
        case Family::wave: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case Family::aiff: return major == SF_FORMAT_AIFF;
        case Family::ogg:  return major == SF_FORMAT_OGG;
        case Family::mpeg: return major == SF_FORMAT_MPEG;
        case Family::flac: case Family::none: break;
    }

    return false;
}

bool encodingIsRead (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_16: case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE:
        case SF_FORMAT_ULAW: case SF_FORMAT_ALAW:
        case SF_FORMAT_IMA_ADPCM: case SF_FORMAT_MS_ADPCM: case SF_FORMAT_GSM610:
        case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I: case SF_FORMAT_MPEG_LAYER_II: case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

// The decoder's I/O: reads of the view, at a position of its own.
struct Source
{
    const FileView* view = nullptr;
    std::int64_t position = 0;

    static Source& of (void* user) { return *static_cast<Source*> (user); }

    static sf_count_t length (void* user) { return of (user).view->size(); }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& s = of (user);
        const std::int64_t base = whence == SEEK_CUR ? s.position : (whence == SEEK_END ? s.view->size() : 0);

        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return -1;

        s.position = base + offset;
        return s.position;
    }

    static sf_count_t read (void* dest, sf_count_t count, void* user)
    {
        auto& s = of (user);

        if (count <= 0)
            return 0;

        const auto got = static_cast<std::int64_t> (s.view->readSome (s.position, dest, static_cast<std::size_t> (count)));
        s.position += got;
        return got;
    }

    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell (void* user) { return of (user).position; }
};

struct SndFileCloser
{
    void operator() (SNDFILE* f) const { sf_close (f); }
};

struct FdCloser
{
    int fd;
    ~FdCloser() { if (fd >= 0) ::close (fd); }
};

Outcome outcomeOfOpenError (int error)
{
    switch (error)
    {
        case SF_ERR_UNRECOGNISED_FORMAT: return Outcome::notItsFormat;
        case SF_ERR_UNSUPPORTED_ENCODING: return Outcome::unsupported;
        default: return Outcome::damaged;
    }
}

// FLAC, native or inside Ogg (shown through oggView): libFLAC decodes it. An Ogg stream that
// ended before the time read must have ended with its end-of-stream page.
FileStart decodeFlac (const FileBytes& file, const FileView* oggView, bool oggEnded, const Limits& limits, FileStart result)
{
    auto flac = decodeFlacStart (file, oggView != nullptr, limits, oggView);
    flac.formatName = result.formatName;

    if (flac.outcome != Outcome::read || oggView == nullptr)
        return flac;

    const auto got = static_cast<std::int64_t> (flac.mono.size());

    if (got < static_cast<std::int64_t> (flac.sampleRate * limits.maxSeconds) && ! oggEnded)
    {
        result.outcome = Outcome::damaged;
        return result;
    }

    return flac;
}

FileStart decode (const FileBytes& file, Family family, const Limits& limits, FileStart result)
{
    const auto fail = [&result] (Outcome outcome) { result.outcome = outcome; return result; };

    if (! startsAsFamily (file, family))
        return fail (Outcome::notItsFormat);

    if (family == Family::flac)
        return decodeFlac (file, nullptr, false, limits, std::move (result));

    FileView view (file);
    MpegStream mpeg;
    bool oggEnded = false;

    if (family == Family::wave || family == Family::aiff)
    {
        if (! viewContainerChunks (file, limits.maxChunksBeforeAudio, view))
            return fail (Outcome::damaged);
    }
    else if (family == Family::ogg)
    {
        // The decoder is shown the pages of the audio stream that hold the part used, walked and
        // checked here first (the decoders leak what they set up for a stream whose header pages
        // they cannot read), and never what follows them.
        const auto ogg = viewOggAudio (file, limits.maxSeconds, limits.maxOggBytesBeforeAudio, view);

        if (ogg.outcome != Outcome::read)
            return fail (ogg.outcome);

        if (ogg.codec == OggCodec::flac)
            return decodeFlac (file, &view, ogg.ended, limits, std::move (result));

        oggEnded = ogg.ended;
    }
    else if (family == Family::mpeg)
    {
        // The decoder starts at the first frame found, behind any ID3v2 tags (which it does not
        // always skip itself), and is shown an information frame's count that is too small as
        // what the stream holds.
        mpeg = findMpegStream (file, limits.maxSeconds);

        // Without a frame the decoder would take the bytes for whatever other format they start as.
        if (mpeg.firstFrame < 0)
            return fail (Outcome::notItsFormat);

        if (mpeg.countAt >= 0)
        {
            const auto n = static_cast<std::uint32_t> (mpeg.countedFrames);
            view.addRange (mpeg.firstFrame, mpeg.countAt - mpeg.firstFrame);
            view.addBytes ({ static_cast<unsigned char> (n >> 24), static_cast<unsigned char> (n >> 16),
                             static_cast<unsigned char> (n >> 8), static_cast<unsigned char> (n) });
            view.addRest (mpeg.countAt + 4);
        }
        else
        {
            view.addRest (mpeg.firstFrame);
        }
    }
    else
    {
        view.addRest (0);
    }

    Source source;
    source.view = &view;
    SF_VIRTUAL_IO io { Source::length, Source::seek, Source::read, Source::write, Source::tell };
    SF_INFO info {};
    std::unique_ptr<SNDFILE, SndFileCloser> sound (sf_open_virtual (&io, SFM_READ, &info, &source));

    if (sound == nullptr)
        return fail (outcomeOfOpenError (sf_error (nullptr)));

    if (! decodedAsFamily (info.format, family))
        return fail (Outcome::notItsFormat);

    const double rate = info.samplerate;
    const int channels = info.channels;

    if (! encodingIsRead (info.format))
        return fail (Outcome::unsupported);

    // MP3 lengths are estimates; the frame walk below finds streams cut short.
    const bool lengthKnown = info.frames >= 0 && info.frames != SF_COUNT_MAX && family != Family::mpeg;
    const auto plan = planRead (rate, channels, lengthKnown ? info.frames : -1, limits);

    if (plan.outcome != Outcome::read)
        return fail (plan.outcome);

    const auto length = plan.frames;

    // Read in blocks and average as they come: memory stays at the result plus one block. The
    // decoder's error state is looked at after every read, since the next read clears it.
    constexpr std::int64_t blockFrames = 4096;
    std::vector<float> block (static_cast<std::size_t> (blockFrames * channels));
    std::vector<float> mono (static_cast<std::size_t> (length), 0.0f);
    std::int64_t got = 0;

    while (got < length)
    {
        const auto wanted = std::min (blockFrames, length - got);
        const auto n = std::min<std::int64_t> (sf_readf_float (sound.get(), block.data(), wanted), wanted);

        if (sf_error (sound.get()) != SF_ERR_NO_ERROR)
            return fail (Outcome::damaged);

        if (n <= 0)
            break;

        mixToMono (block.data(), n, channels, mono.data() + got);
        got += n;

        if (n < wanted)
            break;
    }

    if (lengthKnown && got < length)
        return fail (Outcome::damaged);

    // A stream that ended before the time read must have ended as a whole: an Ogg stream
    // with its end-of-stream page, an MP3 stream with all its frames.
    const bool ended = got < length;

    if (family == Family::ogg && ended && ! oggEnded)
        return fail (Outcome::damaged);

    if (family == Family::mpeg && ! mpegFramesChain (file, mpeg, got, ended))
        return fail (Outcome::damaged);

    if (got < limits.minFrames)
        return fail (Outcome::empty);

    mono.resize (static_cast<std::size_t> (got));
    result.outcome = Outcome::read;
    result.mono = std::move (mono);
    result.sampleRate = rate;
    result.numChannels = channels;
    return result;
}

} // namespace

FileStart readFileStart (const std::string& path, const Limits& limits)
{
    FileStart result;
    const auto family = familyOfExtension (path);

    if (family == Family::none)
        return result;

    result.formatName = nameOf (family);

    // Checked before opening: opening a FIFO blocks until a writer appears, and opening some
    // devices acts on them. Checked again on what was opened.
    struct stat info {};

    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return result;

    FdCloser fd { ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) };

    if (fd.fd < 0 || ::fstat (fd.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return result;

    const FileBytes file (fd.fd, static_cast<std::int64_t> (info.st_size));
    return decode (file, family, limits, std::move (result));
}

} // namespace kelm::audiofile
