#include "AudioFileStart.h"

#include "ContainerChunks.h"
#include "FileView.h"
#include "FlacStream.h"
#include "MpegDecoder.h"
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

// Each extension read and the format it names; the file chooser lists these (readExtensions).
constexpr struct { const char* extension; Family family; } extensionFamilies[] = {
    { "wav", Family::wave }, { "bwf", Family::wave },
    { "aif", Family::aiff }, { "aiff", Family::aiff }, { "aifc", Family::aiff },
    { "flac", Family::flac },
    { "ogg", Family::ogg }, { "oga", Family::ogg }, { "opus", Family::ogg },
    { "mp3", Family::mpeg },
};

Family familyOfExtension (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    const auto name = path.substr (slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.find_last_of ('.');

    if (dot == std::string::npos)
        return Family::none;

    auto ext = name.substr (dot + 1);
    std::transform (ext.begin(), ext.end(), ext.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });

    for (const auto& e : extensionFamilies)
        if (ext == e.extension)
            return e.family;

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
        case Family::ogg:  return is (0, "OggS") || std::memcmp (h, "ID3", 3) == 0;
        case Family::mpeg: return true;
        case Family::none: break;
    }

    return false;
}

// What libsndfile reported must be the family's container (FLAC goes to libFLAC, MP3 to
// libmpg123 instead).
bool decodedAsFamily (int format, Family family)
{
    const int major = format & SF_FORMAT_TYPEMASK;

    switch (family)
    {
        case Family::wave: return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
        case Family::aiff: return major == SF_FORMAT_AIFF;
        case Family::ogg:  return major == SF_FORMAT_OGG;
        case Family::mpeg: case Family::flac: case Family::none: break;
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
        case SF_FORMAT_MPEG_LAYER_III: // in WAV; decoded by libmpg123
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

// The encoding that libsndfile 1.2 decodes a WAV or AIFF file whose format chunk names `named`
// as (integers of any width given as 16-bit ones), or 0 for a name it decodes as none: its own
// lists of format tags, sub-format GUIDs and compression types, and for integers and WAV floats
// the sample widths it takes, checked against files of every tag, of those GUIDs and types, and
// of every width up to 66 bits. RF64 files it decodes only as integers, floats, A-law and mu-law.
int encodingDecodedAs (const NamedEncoding& named)
{
    // Integers: 8 to 32 bits in AIFF, 1 to 32 in WAV (up to 8 bits as one byte); AIFF-C "raw "
    // (unsigned bytes) 1 to 8 bits. WAV floats: 4-byte or 8-byte samples.
    const auto widthIn = [&named] (int lowest, int highest) { return named.bits >= lowest && named.bits <= highest; };
    const auto integers = [] (bool decoded) { return decoded ? SF_FORMAT_PCM_16 : 0; };

    if (named.container == NamedEncoding::Container::aiff)
    {
        static const struct { const char* type; int encoding; } types[] = {
            { "NONE", SF_FORMAT_PCM_16 }, { "twos", SF_FORMAT_PCM_16 }, { "in24", SF_FORMAT_PCM_16 }, { "in32", SF_FORMAT_PCM_16 },
            { "sowt", SF_FORMAT_PCM_16 }, { "42n1", SF_FORMAT_PCM_16 }, { "23ni", SF_FORMAT_PCM_16 }, { "raw ", SF_FORMAT_PCM_U8 },
            { "fl32", SF_FORMAT_FLOAT }, { "FL32", SF_FORMAT_FLOAT }, { "fl64", SF_FORMAT_DOUBLE }, { "FL64", SF_FORMAT_DOUBLE },
            { "ulaw", SF_FORMAT_ULAW }, { "ULAW", SF_FORMAT_ULAW }, { "alaw", SF_FORMAT_ALAW }, { "ALAW", SF_FORMAT_ALAW },
            { "ima4", SF_FORMAT_IMA_ADPCM }, { "GSM ", SF_FORMAT_GSM610 }, { "DWVW", SF_FORMAT_DWVW_N },
        };

        for (const auto& t : types)
        {
            if (std::memcmp (named.compression, t.type, 4) != 0)
                continue;

            if (t.encoding == SF_FORMAT_PCM_16)
                return integers (widthIn (8, 32));

            if (t.encoding == SF_FORMAT_PCM_U8)
                return widthIn (1, 8) ? SF_FORMAT_PCM_U8 : 0;

            return t.encoding;
        }

        return 0;
    }

    // WAVE_FORMAT_EXTENSIBLE: the tag that the sub-format stands for, of the GUIDs known.
    int tag = named.tag;

    if (tag == 0xfffe)
    {
        static const unsigned char standard[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        static const unsigned char ambisonic[12] = { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };
        const auto first = le32 (named.subFormat);
        const bool isStandard = std::memcmp (named.subFormat + 4, standard, 12) == 0;
        const bool isAmbisonic = std::memcmp (named.subFormat + 4, ambisonic, 12) == 0;

        tag = (isStandard && (first == 1 || first == 2 || first == 3 || first == 6 || first == 7))
                || (isAmbisonic && (first == 1 || first == 3)) ? static_cast<int> (first) : 0;
    }

    const bool rf64 = named.container == NamedEncoding::Container::rf64;

    switch (tag)
    {
        case 0x0001: return integers (widthIn (1, 32));
        case 0x0003: return widthIn (25, 32) ? SF_FORMAT_FLOAT : (widthIn (57, 64) ? SF_FORMAT_DOUBLE : 0);
        case 0x0006: return SF_FORMAT_ALAW;
        case 0x0007: return SF_FORMAT_ULAW;
        case 0x0002: return rf64 ? 0 : SF_FORMAT_MS_ADPCM;
        case 0x0011: return rf64 ? 0 : SF_FORMAT_IMA_ADPCM;
        case 0x0031: return rf64 ? 0 : SF_FORMAT_GSM610;
        case 0x0038: return rf64 ? 0 : SF_FORMAT_NMS_ADPCM_16;
        case 0x0040: return rf64 ? 0 : SF_FORMAT_G721_32;
        case 0x0055: return rf64 ? 0 : SF_FORMAT_MPEG_LAYER_III;
        default:     return 0;
    }
}

// Why the decoder did not open a file. A WAV or AIFF file whose format chunk names an encoding
// that is not read is `unsupported`, whatever libsndfile reports (it reports most such files as
// malformed); for the others, its error tells.
Outcome outcomeOfOpenError (int error, const NamedEncoding& named)
{
    if (named.named && ! encodingIsRead (encodingDecodedAs (named)))
        return Outcome::unsupported;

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

// MP3: libmpg123 decodes the stream that `stream` holds (a .mp3 file, or a WAV file's data
// chunk), read on to the time read or the stream's end whatever length a header gives or leaves
// out. Its frames must follow one another over the part used and, when the stream ended before
// the time read, to the stream's end. No frame found: `noFrame`.
FileStart decodeMpeg (const FileBytes& stream, Outcome noFrame, const Limits& limits, FileStart result)
{
    // The decoder starts at the first frame found, behind any ID3v2 tags (which it does not
    // always skip itself), is shown an information frame's count that is too small as what the
    // stream holds and a VBRI frame as a Xing frame, and sees nothing after the stream's end (a
    // tag or padding, which it would try to resync over).
    const auto mpeg = findMpegStream (stream, limits.maxSeconds);

    // Without a frame the decoder would take the bytes for whatever other format they start as.
    if (mpeg.firstFrame < 0)
    {
        result.outcome = noFrame;
        return result;
    }

    FileView view (stream);
    viewMpegStream (mpeg, view);
    auto decoded = decodeMpegStart (view, limits);

    if (decoded.start.outcome == Outcome::read
        && ! mpegFramesChain (stream, mpeg, static_cast<std::int64_t> (decoded.start.mono.size()), decoded.ended))
        decoded.start.outcome = Outcome::damaged;

    if (decoded.start.outcome == Outcome::read && static_cast<std::int64_t> (decoded.start.mono.size()) < limits.minFrames)
        decoded.start.outcome = Outcome::empty;

    if (decoded.start.outcome != Outcome::read)
    {
        result.outcome = decoded.start.outcome;
        return result;
    }

    decoded.start.formatName = result.formatName;
    return std::move (decoded.start);
}

FileStart decode (const FileBytes& file, Family family, const Limits& limits, FileStart result)
{
    const auto fail = [&result] (Outcome outcome) { result.outcome = outcome; return result; };

    if (! startsAsFamily (file, family))
        return fail (Outcome::notItsFormat);

    if (family == Family::flac)
        return decodeFlac (file, nullptr, false, limits, std::move (result));

    FileView view (file);
    bool oggEnded = false;
    NamedEncoding named;

    if (family == Family::wave || family == Family::aiff)
    {
        ChunkBody data;

        if (! viewContainerChunks (file, limits.maxChunksBeforeAudio, view, named, data))
            return fail (Outcome::damaged);

        // MP3 in a WAV file is read as an .mp3 file's stream, from the data chunk alone: libsndfile
        // would stop at a length estimated from the first frame, too short or too long. The
        // stream's rate and channels are taken, as libsndfile takes them, not the format chunk's.
        if (named.named && encodingDecodedAs (named) == SF_FORMAT_MPEG_LAYER_III)
            return decodeMpeg (file.part (data.position, data.size), Outcome::damaged, limits, std::move (result));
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
        return decodeMpeg (file, Outcome::notItsFormat, limits, std::move (result));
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
        return fail (outcomeOfOpenError (sf_error (nullptr), named));

    if (! decodedAsFamily (info.format, family))
        return fail (Outcome::notItsFormat);

    const double rate = info.samplerate;
    const int channels = info.channels;

    if (! encodingIsRead (info.format))
        return fail (Outcome::unsupported);

    const bool lengthKnown = info.frames >= 0 && info.frames != SF_COUNT_MAX;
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
    // with its end-of-stream page.
    const bool ended = got < length;

    if (family == Family::ogg && ended && ! oggEnded)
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

std::vector<std::string> readExtensions()
{
    std::vector<std::string> extensions;

    for (const auto& e : extensionFamilies)
        extensions.emplace_back (e.extension);

    return extensions;
}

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
