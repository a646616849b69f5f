/*
 * Gives tests read access to private parts of HD15Circuit, MT15Circuit and HalfBand2x: the shelves
 * and the half-band ring positions. Its poison functions write NaN or infinity into shelf and
 * half-band state and, through PowerAmpTestAccess, into the power amp's flux. Tests can then check
 * how a circuit behaves once non-finite values sit inside its state.
 */
#pragma once

// Test-only access to the amp circuits: leaves behind what an overflow inside the chain would.

#include "HD15Circuit.h"
#include "MT15Circuit.h"
#include "PowerAmpTestAccess.h"

#include <limits>

namespace kelm
{

struct CircuitTestAccess
{
    static const FirstOrderShelf& voicing (const HD15Circuit& c) { return c.voicing; }
    static int32_t upPosition (const tube::HalfBand2x& h) { return h.upPos; }
    static int32_t downPosition (const tube::HalfBand2x& h) { return h.downPos; }
    static const FirstOrderShelf& leadShelf (const MT15Circuit& c) { return c.leadShelf; }

    static void poison (HD15Circuit& c)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        c.voicing.z1 = nan;
        tube::PowerAmpTestAccess::poisonFlux (c.power);
        c.halfBand.downRing[3] = nan;
    }

    static void poison (MT15Circuit& c)
    {
        c.leadShelf.z1 = std::numeric_limits<double>::quiet_NaN();
        // The MT15 poison puts infinity in cleanShelf and NaN in leadShelf, so both kinds of
        // non-finite value are present at once. Unlike the HD15 version, it touches no half-band
        // entry.
        c.cleanShelf.z1 = std::numeric_limits<double>::infinity();
        tube::PowerAmpTestAccess::poisonFlux (c.power);
    }
};

} // namespace kelm
