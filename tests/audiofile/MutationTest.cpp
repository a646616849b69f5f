// Seeded mutants of small files of every format read: bytes changed, runs inserted and cut,
// header fields set to extreme values, files cut short; and mutants of the Ogg and FLAC files
// whose page and frame checksums are made right again after the change, so that the damage gets
// past the checksum checks into the decoders. Each read must end promptly without a crash or a
// sanitizer report, and come to one of the outcomes. The sanitizer build runs this in full;
// KELM_MUTANTS_PER_SEED sets how many mutants each seed file gets (for runs under valgrind,
// which also sees uninitialised reads inside the decoding libraries).

#include "AudioFileCases.h"
#include "AudioFileStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace kelm::audiofile;
using namespace kelm::madefiles;

namespace
{

int mutantsPerSeed()
{
    const char* text = std::getenv ("KELM_MUTANTS_PER_SEED");
    return text != nullptr ? std::max (1, std::atoi (text)) : 400;
}

struct Seed
{
    std::string name;
    std::function<bool (const std::string&)> make;
};

std::vector<Seed> seeds()
{
    const auto encoded = [] (int format, int rate, int channels, std::int64_t frames) {
        return [=] (const std::string& path) { return encode (path, format, rate, channels, frames); };
    };

    return {
        { "pcm16.wav", bytesOf (wave (waveFormat (1, 2, 48000, 16), samplesAs (16, false, false, 2, 300),
                                      Writer().text ("LIST").le (16, 4).text ("INFO").text ("ICMT").le (4, 4).text ("cab").fill (1, 0).data)) },
        { "float extensible.wav", bytesOf (wave (waveFormat (0xfffe, 2, 48000, 32), samplesAs (32, true, false, 2, 300))) },
        { "rf64.wav", bytesOf (rf64Wave (waveFormat (1, 2, 48000, 16), samplesAs (16, false, false, 2, 300), 300)) },
        { "pcm24.aif", bytesOf (aiff (2, 24, samplesAs (24, false, true, 2, 300), 300, nullptr, -1, -1, -1,
                                      Writer().text ("MARK").be (10, 4).be (1, 2).be (1, 2).be (0, 4).be (1, 1).text ("a").data)) },
        { "fl32.aif", bytesOf (aiff (1, 32, samplesAs (32, true, true, 1, 300), 300, "fl32")) },
        { "flac16.flac", encoded (flac16, 48000, 2, 10000) }, // three frames
        { "vorbis.ogg", encoded (vorbis, 48000, 2, 6000) },
        { "opus.opus", encoded (opus, 48000, 1, 6000) },
        { "layer3.mp3", encoded (mp3, 48000, 2, 6000) },
        { "layer3, no information frame.mp3", mp3WithoutInformationFrame (6000, [] (Bytes&) {}) },
    };
}

// One mutation of the bytes, chosen and shaped by the random generator.
void mutate (Bytes& b, std::mt19937& random)
{
    const auto pick = [&random] (size_t n) { return n == 0 ? size_t (0) : size_t (random() % n); };

    switch (random() % 6)
    {
        case 0: // a few bytes set to random values
            for (int i = 0, n = 1 + int (random() % 8); i < n && ! b.empty(); ++i)
                b[pick (b.size())] = static_cast<unsigned char> (random());
            break;

        case 1: // a run inserted
        {
            const auto run = randomBytes (1 + random() % 64, static_cast<unsigned> (random()));
            b.insert (b.begin() + static_cast<std::ptrdiff_t> (pick (b.size() + 1)), run.begin(), run.end());
            break;
        }

        case 2: // a run cut out
        {
            const auto at = pick (b.size());
            const auto n = std::min (b.size() - at, size_t (1 + random() % 256));
            b.erase (b.begin() + static_cast<std::ptrdiff_t> (at), b.begin() + static_cast<std::ptrdiff_t> (at + n));
            break;
        }

        case 3: // a header field (a size, a count, a rate) set to an extreme value, in either byte order
        {
            static const std::uint32_t values[] = { 0, 1, 7, 0xff, 0xffff, 0x7f000000, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff };
            const auto value = values[random() % std::size (values)];
            const auto at = pick (std::min<size_t> (b.size(), 96));
            const bool big = random() % 2 == 0;

            for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = static_cast<unsigned char> (value >> (8 * (big ? 3 - i : i)));
            break;
        }

        case 4: // cut short
            b.resize (pick (b.size()));
            break;

        default: // bits flipped
            for (int i = 0, n = 1 + int (random() % 4); i < n && ! b.empty(); ++i)
                b[pick (b.size())] ^= static_cast<unsigned char> (1u << (random() % 8));
            break;
    }
}

// A change within one span that leaves its length as it is: random bytes, flipped bits, or a
// four-byte field set to an extreme value.
void mutateWithin (Bytes& b, ByteSpan span, std::mt19937& random)
{
    const auto pick = [&] { return span.start + size_t (random() % (span.end - span.start)); };

    switch (random() % 3)
    {
        case 0:
            for (int i = 0, n = 1 + int (random() % 8); i < n; ++i)
                b[pick()] = static_cast<unsigned char> (random());
            break;

        case 1:
            for (int i = 0, n = 1 + int (random() % 4); i < n; ++i)
                b[pick()] ^= static_cast<unsigned char> (1u << (random() % 8));
            break;

        default:
        {
            static const std::uint32_t values[] = { 0, 1, 0xff, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff };
            const auto value = values[random() % std::size (values)];
            const auto at = pick();

            for (size_t i = 0; i < 4 && at + i < span.end; ++i)
                b[at + i] = static_cast<unsigned char> (value >> (8 * i));
            break;
        }
    }
}

// Reads `count` mutants of a seed, each made by `next`, and checks what every read must hold.
// Returns how many came to each outcome.
std::map<Outcome, int> readMutants (const std::string& path, int count, const std::function<Bytes()>& next)
{
    std::map<Outcome, int> outcomes;

    for (int i = 0; i < count; ++i)
    {
        if (! writeBytes (path, next()))
        {
            ADD_FAILURE() << "cannot write " << path;
            break;
        }

        FileStart start;
        if (! returnsWithin (std::chrono::seconds (10), [&start, &path] { start = readFileStart (path, Limits {}); }))
        {
            ADD_FAILURE() << "mutant " << i << " hangs";
            break;
        }

        if (start.outcome == Outcome::read)
        {
            EXPECT_GE (start.mono.size(), size_t (Limits {}.minFrames));
            EXPECT_LE (static_cast<double> (start.mono.size()), start.sampleRate * Limits {}.maxSeconds);
        }

        ++outcomes[start.outcome];
    }

    return outcomes;
}

void printOutcomes (const std::string& name, const std::map<Outcome, int>& outcomes)
{
    std::string summary;
    for (const auto& [outcome, n] : outcomes)
        summary += " " + std::to_string (static_cast<int> (outcome)) + ":" + std::to_string (n);
    std::printf ("%s: outcomes%s\n", name.c_str(), summary.c_str());
}

} // namespace

TEST (AudioFileMutation, MutantsOfEveryFormatReadPromptlyAndSafely)
{
    TempDir tmp;
    std::mt19937 random (20261217);
    const int count = mutantsPerSeed();

    for (const auto& seed : seeds())
    {
        SCOPED_TRACE (seed.name);
        const auto original = tmp["seed-" + seed.name];
        ASSERT_TRUE (seed.make (original));
        const auto bytes = readBytes (original);
        ASSERT_EQ (readFileStart (original, Limits {}).outcome, Outcome::read);

        const auto outcomes = readMutants (tmp["mutant-" + seed.name], count, [&] {
            auto mutant = bytes;

            for (int n = 1 + int (random() % 3); n > 0; --n)
                mutate (mutant, random);

            return mutant;
        });

        // Most mutants of a compressed file are refused; some of the uncompressed ones still read.
        printOutcomes (seed.name, outcomes);
    }
}

TEST (AudioFileMutation, MutantsWithTheirChecksumsMadeRightReachTheDecoders)
{
    TempDir tmp;
    std::mt19937 random (20261218);
    const int count = mutantsPerSeed();

    for (const auto& seed : seeds())
    {
        const bool flac = seed.name.find (".flac") != std::string::npos;
        if (! flac && seed.name.find (".ogg") == std::string::npos && seed.name.find (".opus") == std::string::npos)
            continue;

        SCOPED_TRACE (seed.name);
        const auto original = tmp["seed-" + seed.name];
        ASSERT_TRUE (seed.make (original));
        const auto bytes = readBytes (original);
        const auto spans = flac ? flacFrames (bytes) : oggPageSpans (bytes);
        ASSERT_GE (spans.size(), 3u);
        EXPECT_EQ (spans.back().end, bytes.size()) << "the pages or frames found do not cover the file";

        // Sealing the unchanged file keeps every byte: the checksums are computed as the
        // reader's checks compute them.
        auto resealed = bytes;
        if (flac)
            for (const auto frame : spans)
                resealFlacFrame (resealed, frame);
        else
            resealOggPages (resealed);
        ASSERT_TRUE (resealed == bytes);

        const auto outcomes = readMutants (tmp["mutant-" + seed.name], count, [&] {
            auto mutant = bytes;
            const auto span = spans[random() % spans.size()];

            mutateWithin (mutant, span, random);

            if (flac)
                resealFlacFrame (mutant, span);
            else
                resealOggPages (mutant);

            return mutant;
        });

        printOutcomes (seed.name + ", checksums made right", outcomes);

        // Changed audio that passes the checks decodes: of a hundred mutants some still read,
        // where with their checksums left wrong all but a few would be refused.
        if (count >= 100)
            EXPECT_GT (outcomes.count (Outcome::read) != 0 ? outcomes.at (Outcome::read) : 0, 0);
    }
}
