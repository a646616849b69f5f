#include "AudioFileStart.h"

#include "ContainerChunks.h"
#include "MpegFrames.h"
#include "OggPages.h"
#include "ReadPlan.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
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
    if (ext == "aif" || ext == "aiff")  return Family::aiff;
    if (ext == "flac")                  return Family::flac;
    if (ext == "ogg" || ext == "opus")  return Family::ogg;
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

// What the decoder reported must be the family's container with an encoding read here.
bool decodedAsFamily (int format, Family family)
{
    const int major = format & SF_FORMAT_TYPEMASK;

    switch (family)
    {
        case Family::wave: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case Family::aiff: return major == SF_FORMAT_AIFF;
        case Family::flac: return major == SF_FORMAT_FLAC;
        case Family::ogg:  return major == SF_FORMAT_OGG;
        case Family::mpeg: return major == SF_FORMAT_MPEG;
        case Family::none: break;
    }

    return false;
}

bool encodingIsRead (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_PCM_16: case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS: case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I: case SF_FORMAT_MPEG_LAYER_II: case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

// The file as the decoder sees it: read through positioned reads, with four bytes optionally
// replaced (a size field to be read as "to the end of the file").
struct Source
{
    const FileBytes* file = nullptr;
    std::int64_t position = 0;
    std::int64_t patchAt = -1;
    unsigned char patch[4] = { 0xff, 0xff, 0xff, 0xff };

    static Source& of (void* user) { return *static_cast<Source*> (user); }

    static sf_count_t length (void* user) { return of (user).file->size(); }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& s = of (user);
        const std::int64_t base = whence == SEEK_CUR ? s.position : (whence == SEEK_END ? s.file->size() : 0);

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

        const auto got = static_cast<std::int64_t> (s.file->readSome (s.position, dest, static_cast<std::size_t> (count)));

        if (s.patchAt >= 0)
            for (std::int64_t i = 0; i < 4; ++i)
                if (s.patchAt + i >= s.position && s.patchAt + i < s.position + got)
                    static_cast<unsigned char*> (dest)[s.patchAt + i - s.position] = s.patch[i];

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

FileStart decode (const FileBytes& file, Family family, const Limits& limits, FileStart result)
{
    const auto fail = [&result] (Outcome outcome) { result.outcome = outcome; return result; };

    if (! startsAsFamily (file, family))
        return fail (Outcome::notItsFormat);

    Source source;
    source.file = &file;

    if (family == Family::wave || family == Family::aiff)
    {
        const auto chunks = checkContainerChunks (file);

        if (! chunks.sound)
            return fail (Outcome::damaged);

        source.patchAt = chunks.unknownDataSizeAt;
    }

    // The Ogg decoders leak what they set up for a stream whose header pages they cannot read:
    // the pages up to the first that finishes audio are checked first.
    if (family == Family::ogg && ! oggPagesCover (file, 1))
        return fail (Outcome::damaged);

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

    // Read in blocks and average as they come: memory stays at the result plus one block.
    constexpr std::int64_t blockFrames = 4096;
    std::vector<float> block (static_cast<std::size_t> (blockFrames * channels));
    std::vector<float> mono (static_cast<std::size_t> (length), 0.0f);
    std::int64_t got = 0;

    while (got < length)
    {
        const auto wanted = std::min (blockFrames, length - got);
        const auto n = std::min<std::int64_t> (sf_readf_float (sound.get(), block.data(), wanted), wanted);

        if (n <= 0)
            break;

        mixToMono (block.data(), n, channels, mono.data() + got);
        got += n;

        if (n < wanted)
            break;
    }

    if (sf_error (sound.get()) != SF_ERR_NO_ERROR || (lengthKnown && got < length))
        return fail (Outcome::damaged);

    // A stream that ended before the time read must have ended as a whole: an Ogg stream
    // with its end-of-stream page, an MP3 stream with all its frames.
    const bool ended = got < length;

    if (family == Family::ogg)
    {
        // Opus counts its granule positions at 48 kHz whatever rate it decodes to.
        const bool opus = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
        const auto granule = opus ? static_cast<std::int64_t> (static_cast<double> (got) * 48000.0 / rate) : got;

        if (! oggPagesCover (file, ended ? INT64_MAX : granule))
            return fail (Outcome::damaged);
    }

    if (family == Family::mpeg && ! mpegFramesChain (file, got, ended))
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
