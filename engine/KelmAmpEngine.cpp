#include "KelmAmpEngine.h"

namespace kelm
{

void KelmAmpEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    matchGainHd = matchGainMt = 1.0;
    peakHd = peakMt = 0.0;
}

void KelmAmpEngine::setParams (const Params& p)
{
    params = p;
}

int KelmAmpEngine::getLatencySamples() const
{
    // Up- and decimation filters delay 127 samples at four times the rate; the circuits'
    // two-times stage adds 15 more when it runs.
    const bool twoTimes = 4.0 * sampleRate < 300000.0;
    return static_cast<int> (std::lround ((twoTimes ? 142.0 : 127.0) / 4.0));
}

} // namespace kelm
