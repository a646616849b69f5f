// Fuzz target: the first byte picks a file extension, the rest becomes the file's bytes, which
// are read as an impulse response would be. The file lives in a private folder on a memory file
// system when there is one, so that writing it costs little.

#include "AudioFileStart.h"
#include "FuzzExtensions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

std::string folder;

void removeFolder()
{
    for (const auto* ext : kelm::fuzz::extensions)
        ::unlink ((folder + "/input" + ext).c_str());

    ::rmdir (folder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    std::string pattern = (::access ("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/kelm-fuzz-XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("kelm_fuzz_audiofile: no temporary folder");
        std::abort();
    }

    folder = pattern;
    std::atexit (removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const auto path = folder + "/input" + kelm::fuzz::extensions[data[0] % kelm::fuzz::numExtensions];
    std::FILE* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr || std::fwrite (data + 1, 1, size - 1, file) != size - 1 || std::fclose (file) != 0)
    {
        std::perror ("kelm_fuzz_audiofile: cannot write the input file");
        std::abort();
    }

    kelm::audiofile::readFileStart (path, kelm::audiofile::Limits {});
    ::unlink (path.c_str());
    return 0;
}
