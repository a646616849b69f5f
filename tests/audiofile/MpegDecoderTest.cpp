#include "AudioFileCases.h"
#include "AudioFileStart.h"
#include "ContainerChunks.h"
#include "FileView.h"
#include "MpegDecoder.h"
#include "MpegFrames.h"
#include "ReadPlan.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace kelm::audiofile;
using namespace kelm::madefiles;

namespace
{

// An open file and the view of its MPEG stream that the reader shows the decoder: from the first
// frame on, an information frame's count that is too small shown as what the stream holds. Of a
// WAV file of MPEG layer III, the stream of its data chunk, and the view that the reader showed
// libsndfile: the header, format and data chunks.
struct MpegFile
{
    explicit MpegFile (const std::string& path) : fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat info {};

        if (fd >= 0 && ::fstat (fd, &info) == 0)
            bytes = std::make_unique<FileBytes> (fd, static_cast<std::int64_t> (info.st_size));
        else
            return;

        view = std::make_unique<FileView> (*bytes);

        if (path.size() > 4 && path.substr (path.size() - 4) == ".wav")
        {
            NamedEncoding named;
            ChunkBody data;

            if (viewContainerChunks (*bytes, Limits {}.maxChunksBeforeAudio, *view, named, data) && named.named && named.tag == 0x55)
                stream = findMpegStream (bytes->part (data.position, data.size), Limits {}.maxSeconds);

            return;
        }

        stream = findMpegStream (*bytes, Limits {}.maxSeconds);

        if (stream.firstFrame >= 0)
            viewMpegStream (stream, *view);
    }

    ~MpegFile()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool ok() const { return view != nullptr && stream.firstFrame >= 0; }

    int fd;
    std::unique_ptr<FileBytes> bytes;
    std::unique_ptr<FileView> view;
    MpegStream stream;
};

// What libsndfile decodes of the view, as the reader read MP3 before: at most two seconds, and
// no more than the length it gives (counted by an information frame, or else estimated).
struct SndFileRead
{
    std::vector<float> mono;
    std::int64_t frames = -1; // the length libsndfile gives
};

SndFileRead readWithLibsndfile (const FileView& view)
{
    struct Io
    {
        const FileView* view;
        std::int64_t position = 0;
    } io { &view };

    SF_VIRTUAL_IO calls {
        [] (void* u) -> sf_count_t { return static_cast<Io*> (u)->view->size(); },
        [] (sf_count_t offset, int whence, void* u) -> sf_count_t {
            auto& s = *static_cast<Io*> (u);
            s.position = (whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.view->size() : 0) + offset;
            return s.position;
        },
        [] (void* dest, sf_count_t n, void* u) -> sf_count_t {
            auto& s = *static_cast<Io*> (u);
            const auto got = static_cast<sf_count_t> (s.view->readSome (s.position, dest, static_cast<size_t> (n)));
            s.position += got;
            return got;
        },
        [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [] (void* u) -> sf_count_t { return static_cast<Io*> (u)->position; },
    };

    SndFileRead read;
    SF_INFO info {};
    SNDFILE* file = sf_open_virtual (&calls, SFM_READ, &info, &io);

    if (file == nullptr)
        return read;

    read.frames = info.frames;
    const auto wanted = static_cast<sf_count_t> (info.samplerate * Limits {}.maxSeconds);
    std::vector<float> interleaved (static_cast<size_t> (wanted * info.channels));
    const auto got = sf_readf_float (file, interleaved.data(), wanted);
    sf_close (file);

    read.mono.resize (static_cast<size_t> (std::max<sf_count_t> (got, 0)));
    mixToMono (interleaved.data(), got, info.channels, read.mono.data());
    return read;
}

} // namespace

// Every MP3 of the file tables that loads, and MP3s of other rates, channels and bit-rate modes,
// decodes to libsndfile's samples: bit for bit and as many when an information frame gives the
// length, and beyond libsndfile's estimate of it, on to two seconds or the stream's end, when
// none does. So does MP3 in a WAV file, against what libsndfile decoded of the file's chunks.
TEST (MpegDecoder, SamplesAreLibsndfiles)
{
    TempDir tmp;
    auto cases = fileCases();
    const auto long_ = longFileCases();
    cases.insert (cases.end(), long_.begin(), long_.end());

    const auto encoded = [] (int rate, int channels, std::int64_t frames, int mode) {
        return [=] (const std::string& path) { return encode (path, mp3, rate, channels, frames, {}, mode); };
    };
    cases.push_back ({ "44.1 kHz mono.mp3", encoded (44100, 1, 30000, -1), FileCase::loads, 30000 });
    cases.push_back ({ "32 kHz constant.mp3", encoded (32000, 2, 30000, SF_BITRATE_MODE_CONSTANT), FileCase::loads, 30000 });
    cases.push_back ({ "mpeg-2 22.05 kHz.mp3", encoded (22050, 2, 50000, -1), FileCase::loads, 44100 });
    cases.push_back ({ "mpeg-2.5 11.025 kHz.mp3", encoded (11025, 1, 20000, -1), FileCase::loads, 20000 });
    cases.push_back ({ "mpeg-2.5, no information frame.mp3", madeThen (encoded (11025, 1, 20000, -1), removeInformationFrame),
                       FileCase::loads });

    int withInformation = 0, without = 0, inWave = 0;

    for (const auto& c : cases)
    {
        const auto extension = c.name.size() < 4 ? std::string() : c.name.substr (c.name.size() - 4);

        if (c.expect != FileCase::loads || (extension != ".mp3" && (extension != ".wav" || c.name.find ("mp3") == std::string::npos)))
            continue;

        SCOPED_TRACE (c.name);
        const auto path = tmp[c.name];
        ASSERT_TRUE (c.make (path));

        const auto start = readFileStart (path, Limits {});
        ASSERT_EQ (start.outcome, Outcome::read);

        const MpegFile file (path);
        ASSERT_TRUE (file.ok());
        const auto before = readWithLibsndfile (*file.view);
        ASSERT_FALSE (before.mono.empty());
        inWave += extension == ".wav" ? 1 : 0;

        if (file.stream.countedFrames >= 0)
        {
            EXPECT_EQ (start.mono, before.mono);
            ++withInformation;
        }
        else
        {
            // libsndfile stops at its estimate; up to there the samples are its own.
            ASSERT_GE (start.mono.size(), before.mono.size());
            EXPECT_TRUE (std::equal (before.mono.begin(), before.mono.end(), start.mono.begin()));
            ++without;
        }
    }

    EXPECT_GE (withInformation, 10);
    EXPECT_GE (without, 7);
    EXPECT_GE (inWave, 5);
}

// The decoder reads the frames that hold the part used and no further: not the rest of the
// stream, nor the end of the file (where an ID3v1 tag may be).
TEST (MpegDecoder, ReadsNothingPastThePartUsed)
{
    TempDir tmp;
    const auto noise = [] (int ch, std::int64_t i) { return decayingNoise (ch, i, 48000) + 0.25f * madeSample (ch, i, 48000); };

    for (const bool information : { true, false })
    {
        SCOPED_TRACE (information ? "information frame" : "no information frame");
        const auto path = tmp["ten seconds.mp3"];
        ASSERT_TRUE (encode (path, mp3, 48000, 2, 10 * 48000, noise));
        auto bytes = readBytes (path);

        if (! information)
            removeInformationFrame (bytes);

        ASSERT_TRUE (writeBytes (path, bytes));
        const auto frames = mp3Frames (bytes);
        ASSERT_GT (frames.size(), 400u);

        const MpegFile file (path);
        ASSERT_TRUE (file.ok());
        EXPECT_EQ (file.stream.countedFrames >= 0, information);
        const auto decoded = decodeMpegStart (*file.view, Limits {});
        ASSERT_EQ (decoded.start.outcome, Outcome::read);
        EXPECT_EQ (decoded.start.mono.size(), 96000u);
        EXPECT_FALSE (decoded.ended);

        // Two seconds of frames of 1152 samples, after the information frame and, with it, the
        // encoder's delay of 576 samples and the decoder's 529 that gapless decoding leaves out;
        // then the next frame's header.
        const auto used = (information ? 1 : 0) + (96000 + (information ? 576 + 529 : 0) + 1151) / 1152;
        EXPECT_LE (decoded.bytesRead, static_cast<std::int64_t> (frames.at (size_t (used))) + 4);
        EXPECT_GE (decoded.bytesRead, static_cast<std::int64_t> (frames.at (size_t (used) - 1)));
    }
}

// The view's frames are decoded on to their end when the stream is shorter than the part used,
// and the decoder says so; padding after them is not shown to it. Without frames it takes, or at
// another rate midway, it reports what it met.
TEST (MpegDecoder, StreamEndsAndErrors)
{
    TempDir tmp;
    const auto path = tmp["short.mp3"];
    ASSERT_TRUE (mp3WithoutInformationFrame (24000, [] (Bytes& b) { b.insert (b.end(), 5000, 0); }) (path));

    {
        const MpegFile file (path);
        ASSERT_TRUE (file.ok());
        const auto decoded = decodeMpegStart (*file.view, Limits {});
        ASSERT_EQ (decoded.start.outcome, Outcome::read);
        EXPECT_TRUE (decoded.ended);
        EXPECT_EQ (decoded.start.mono.size(), mp3Frames (readBytes (path)).size() * 1152);
        EXPECT_EQ (file.view->size(), file.bytes->size() - 5000);
        EXPECT_EQ (decoded.bytesRead, file.view->size());
    }

    // Junk where the decoder looks for its first frame.
    const auto junk = tmp["junk"];
    ASSERT_TRUE (writeBytes (junk, randomBytes (100000, 3)));
    {
        const int fd = ::open (junk.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        const FileBytes bytes (fd, 100000);
        FileView view (bytes);
        view.addRest (0);
        EXPECT_EQ (decodeMpegStart (view, Limits {}).start.outcome, Outcome::damaged);
        ::close (fd);
    }

    // The stream cut inside a frame, then read to its end.
    auto cut = readBytes (path);
    cut.resize (cut.size() - 5000 - 50);
    ASSERT_TRUE (writeBytes (path, cut));
    {
        const MpegFile file (path);
        ASSERT_TRUE (file.ok());
        EXPECT_EQ (decodeMpegStart (*file.view, Limits {}).start.outcome, Outcome::damaged);
    }

    // A limit on the samples read that two seconds of the stream pass.
    ASSERT_TRUE (mp3WithoutInformationFrame (24000, [] (Bytes&) {}) (path));
    {
        const MpegFile file (path);
        Limits limits;
        limits.maxSamplesRead = 2 * 96000 - 1;
        EXPECT_EQ (decodeMpegStart (*file.view, limits).start.outcome, Outcome::tooLarge);
        limits = {};
        limits.maxSampleRate = 44100.0;
        EXPECT_EQ (decodeMpegStart (*file.view, limits).start.outcome, Outcome::unsupported);
    }
}

// A VBRI frame is left out and its count taken as a Xing frame's: the samples are those of the
// same stream without it, less the decoder's delay of 529 samples that gapless decoding leaves
// out (libmpg123, which knows no VBRI frame, would decode it as 1152 samples of silence).
TEST (MpegDecoder, VbriFrameLeftOutAndCountedAsXing)
{
    TempDir tmp;
    const auto plainPath = tmp["plain.mp3"], vbriPath = tmp["vbri.mp3"];
    ASSERT_TRUE (mp3WithoutInformationFrame (48000, [] (Bytes&) {}) (plainPath));
    ASSERT_TRUE (mp3WithoutInformationFrame (48000, [] (Bytes& b) { addVbriFrame (b); }) (vbriPath));

    const auto plain = readFileStart (plainPath, Limits {});
    const auto vbri = readFileStart (vbriPath, Limits {});
    ASSERT_EQ (plain.outcome, Outcome::read);
    ASSERT_EQ (vbri.outcome, Outcome::read);
    ASSERT_EQ (vbri.mono.size() + 529, plain.mono.size());
    EXPECT_TRUE (std::equal (vbri.mono.begin(), vbri.mono.end(), plain.mono.begin() + 529));

    const MpegFile file (vbriPath);
    EXPECT_TRUE (file.stream.vbri);
    EXPECT_EQ (file.stream.countedFrames, static_cast<std::int64_t> (plain.mono.size() / 1152));
}
