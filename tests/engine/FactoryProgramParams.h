#pragma once

#include "Params.h"

namespace kelm::enginetest
{

// The engine settings of the eight factory programs (index 0..7), as the processor applies them.
// The engine tests cannot link the processor; a processor test checks that the two agree.
inline Params factoryProgram (int index)
{
    Params p;
    switch (index)
    {
        case 1: // Kelm clean
            p.tlOn = true;
            p.hdDrive = 2.5;
            p.hdLevel = 6.5;
            p.hdTreble = 6.5;
            p.hdPresence = 4.0;
            p.mtChannel = 0;
            p.mtCleanVol = 5.0;
            p.mtCleanTreble = 6.5;
            p.hdMic = 2;
            p.mtMic = 2;
            break;
        case 2: // Edge of breakup
            p.tlOn = true;
            p.hdDrive = 4.5;
            p.hdLevel = 7.0;
            p.hdMid = 6.5;
            p.mtChannel = 0;
            p.mtCleanVol = 6.5;
            p.mtBoost = true;
            break;
        case 3: // Classic crunch
            p.mtChannel = 1;
            p.tlOn = true;
            p.hdDrive = 7.0;
            p.hdLevel = 6.0;
            p.hdMid = 7.0;
            p.mtGain = 3.5;
            p.mtMaster = 5.5;
            p.mtLeadMid = 6.0;
            break;
        case 4: // Wide rhythm wall
            p.hdLevel = 5.0;
            p.mtChannel = 1;
            p.tlOn = true;
            p.hdDrive = 8.5;
            p.hdBass = 6.0;
            p.hdMid = 5.0;
            p.mtGain = 6.5;
            p.mtLeadMid = 4.0;
            p.mtLeadBass = 6.0;
            p.gate = -60.0;
            break;
        case 5: // Singing lead
            p.mtChannel = 1;
            p.tlOn = true;
            p.hdDrive = 9.0;
            p.hdLevel = 6.5;
            p.hdMid = 7.0;
            p.mtGain = 7.0;
            p.mtOverdrive = true;
            p.mtLeadMid = 6.5;
            p.mtLeadTreble = 5.0;
            p.gate = -62.0;
            p.hdMic = 2;
            p.hdMicPos = 0.5;
            break;
        case 6: // Late night (7 W / triode)
            p.hdDrive = 6.0;
            p.mtChannel = 1;
            p.tlOn = true;
            p.hdTriode = true;
            p.mtHalf = true;
            p.hdLevel = 7.0;
            p.mtMaster = 6.0;
            break;
        case 7: // Dark ribbons
            p.hdLevel = 5.0;
            p.hdDrive = 6.0;
            p.mtChannel = 1;
            p.tlOn = true;
            p.hdMic = 1;
            p.mtMic = 1;
            p.hdMicPos = 0.2;
            p.mtMicPos = 0.2;
            p.hdPresence = 6.0;
            p.mtPresence = 6.0;
            break;
        default: // Clean (default)
            break;
    }
    return p;
}

} // namespace kelm::enginetest
