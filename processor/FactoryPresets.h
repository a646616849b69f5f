#pragma once

#include <utility>
#include <vector>

namespace kelm
{

// A factory program: a fixed name and the parameters it sets, as plain values in each
// parameter's own units (choice parameters by index). Parameters not listed take their
// defaults.
struct Preset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

// The eight factory programs, built once on first use and never changed.
const std::vector<Preset>& factoryPresets();

} // namespace kelm
