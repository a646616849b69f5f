// Writes the audio-file fuzz target's seeds into a folder: a small legal file of every format
// the reader takes, each behind the byte that picks its extension. Made at test time with the
// tests' own file makers, so no binary seeds are kept in the repository.
//   kelm_fuzz_audiofile_seeds <folder>

#include "AudioFileCases.h"
#include "FuzzExtensions.h"

#include <cstdio>
#include <cstring>

using namespace kelm::madefiles;

namespace
{

constexpr size_t maxSeedBytes = 20000;

unsigned char extensionByte (const char* extension)
{
    for (size_t i = 0; i < kelm::fuzz::numExtensions; ++i)
        if (std::strcmp (kelm::fuzz::extensions[i], extension) == 0)
            return static_cast<unsigned char> (i);

    std::fprintf (stderr, "no fuzz extension %s\n", extension);
    std::exit (1);
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    std::error_code error;
    std::filesystem::create_directories (argv[1], error);

    if (error)
    {
        std::fprintf (stderr, "cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    const auto encoded = [] (int format, int channels, std::int64_t frames) {
        return [=] (const std::string& path) { return encode (path, format, 48000, channels, frames); };
    };
    const auto aifc = aiff (1, 32, samplesAs (32, true, true, 1, 200), 200, "fl32");

    const std::vector<std::pair<std::string, std::function<bool (const std::string&)>>> seeds = {
        { "pcm16.wav", bytesOf (wave (waveFormat (1, 2, 48000, 16), samplesAs (16, false, false, 2, 200))) },
        { "float-extensible.wav", bytesOf (wave (waveFormat (0xfffe, 1, 48000, 32), samplesAs (32, true, false, 1, 200))) },
        { "pcm24.aif", bytesOf (aiff (2, 24, samplesAs (24, false, true, 2, 200), 200)) },
        { "fl32.aif", bytesOf (aifc) },
        { "fl32.aifc", bytesOf (aifc) },
        { "pcm16.flac", encoded (flac16, 2, 2000) },
        { "pcm32.flac", [] (const std::string& path) { return encodeWithLibFlac (path, 32, 1, 1000, false); } },
        { "ogg-flac.oga", [] (const std::string& path) { return encodeWithLibFlac (path, 16, 2, 1000, true); } },
        { "vorbis.ogg", encoded (vorbis, 1, 2000) },
        { "vorbis.oga", encoded (vorbis, 1, 2000) },
        { "opus.opus", encoded (opus, 1, 2000) },
        { "layer3.mp3", encoded (mp3, 1, 2000) },
        // Legal files whose reading takes paths of their own: an RF64 file (its data size in
        // ds64), a WAV written to a pipe (sizes left zero), an MP3 whose information frame
        // counts fewer frames than it holds.
        { "rf64.wav", encoded (SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, 200) },
        { "pipe-zero-sizes.wav", bytesOf (wave (waveFormat (1, 1, 48000, 16), samplesAs (16, false, false, 1, 200), {}, 0, 0)) },
        { "counts-one-frame.mp3", madeThen (encoded (mp3, 1, 2000), [] (Bytes& b) { setInformationFrameCount (b, 1); }) },
        // MP3 without an information frame, read to its end by walking its frames (one with tags
        // after its last frame), and such a stream as a WAV file's data chunk; an information frame
        // that counts itself too, and a VBRI frame.
        { "no-information-frame.mp3", madeThen (encoded (mp3, 1, 2000), removeInformationFrame) },
        { "no-information-frame-tags-after.mp3", madeThen (encoded (mp3, 1, 2000), [] (Bytes& b) {
              removeInformationFrame (b);
              for (const auto& tag : { apeTagWithoutHeader(), lyrics3ThenId3v1() })
                  b.insert (b.end(), tag.begin(), tag.end()); }) },
        { "counts-itself.mp3", madeThen (encoded (mp3, 1, 2000), [] (Bytes& b) { countItself (b, true); }) },
        { "vbri.mp3", madeThen (encoded (mp3, 1, 2000), [] (Bytes& b) { removeInformationFrame (b); addVbriFrame (b); }) },
        { "mp3-in-wav.wav", mp3InWave (mp3WithoutInformationFrame (2000, [] (Bytes&) {})) },
        // Ogg behind an ID3v2 tag, a stream ended by an empty page, and format chunks that name
        // an encoding not read: a WAV format tag and an AIFC compression type.
        { "id3v2-tag-first.ogg", madeThen (encoded (vorbis, 1, 2000), [] (Bytes& b) { const auto tag = id3v24WithFooter(); b.insert (b.begin(), tag.begin(), tag.end()); }) },
        { "empty-last-page.opus", madeThen (encoded (opus, 1, 2000), [] (Bytes& b) { endOnEmptyPage (b, false); }) },
        { "aac.wav", bytesOf (wave (waveFormat (0xff, 1, 48000, 16), samplesAs (16, false, false, 1, 200))) },
        { "qdesign.aifc", bytesOf (aiff (1, 16, samplesAs (16, false, true, 1, 200), 200, "QDM2")) },
    };

    TempDir tmp;

    for (const auto& [name, make] : seeds)
    {
        const auto made = tmp[name];
        auto bytes = make (made) ? readBytes (made) : Bytes {};

        if (bytes.empty() || bytes.size() > maxSeedBytes)
        {
            std::fprintf (stderr, "seed %s: made %zu bytes, expected 1 to %zu\n", name.c_str(), bytes.size(), maxSeedBytes);
            return 1;
        }

        bytes.insert (bytes.begin(), extensionByte (name.substr (name.rfind ('.')).c_str()));

        if (! writeBytes ((std::filesystem::path (argv[1]) / name).string(), bytes))
        {
            std::fprintf (stderr, "cannot write seed %s\n", name.c_str());
            return 1;
        }
    }

    return 0;
}
