#pragma once

#include <cstddef>

namespace kelm::fuzz
{

// The file extensions the audio-file fuzz target picks from with an input's first byte; the
// seed maker writes that byte the same way.
inline constexpr const char* extensions[] = { ".wav", ".aif", ".aifc", ".flac", ".ogg", ".oga", ".opus", ".mp3" };
inline constexpr std::size_t numExtensions = sizeof (extensions) / sizeof (extensions[0]);

} // namespace kelm::fuzz
