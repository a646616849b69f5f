/*
 * Checks that processAmpPair, which steps an HD15Circuit and an MT15Circuit in one call, returns
 * exactly the outputs of a second pair of identical circuits stepped one at a time with process.
 * For each host rate and MT15 channel, two copies of each amp get the same controls and the same
 * inputs: a decaying 220 Hz sine into the HD15 and a steady 1370 Hz sine into the MT15. Halfway
 * through, the MT15 channel is flipped on both copies.
 */
#include "AmpPair.h"
#include "AmpTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm;

// Stepping both amps together must give exactly what stepping each on its own gives, at both
// circuit rates, on either channel and across a channel switch.
TEST (AmpPair, MatchesTheAmpsSteppedOneAfterTheOther)
{
    for (const double host : { 48000.0, 96000.0 })
        for (const int channel : { 0, 1 })
        {
            HD15Circuit::Controls hc;
            hc.drive = 8.0;
            MT15Circuit::Controls mc;
            mc.channel = channel;
            mc.gain = 8.0;
            HD15Circuit hdA, hdB;
            MT15Circuit mtA, mtB;
            // Controls are set before and after prepare, in the same order for each copy, so both
            // copies reach the same state whatever prepare derives from them.
            for (auto* h : { &hdA, &hdB })
            {
                h->setControls (hc);
                h->prepare (host);
                h->setControls (hc);
            }
            for (auto* m : { &mtA, &mtB })
            {
                m->setControls (mc);
                m->prepare (host);
                m->setControls (mc);
            }

            // The circuits run at four times the host rate, so 0.05 s is 9600 sub-samples at a 48
            // kHz host and 19200 at 96 kHz.
            const double rate4x = 4.0 * host;
            const int n = static_cast<int> (0.05 * rate4x);
            for (int i = 0; i < n; ++i)
            {
                // Both MT15 copies switch channel on the same sample, so the switch itself is
                // compared as well.
                if (i == n / 2)
                {
                    mc.channel = 1 - channel;
                    mtA.setControls (mc);
                    mtB.setControls (mc);
                }
                const double t = i / rate4x;
                const double x = 2.0 * std::sin (2.0 * test::kPi * 220.0 * t) * std::exp (-20.0 * t);
                const double y = 0.7 * std::sin (2.0 * test::kPi * 1370.0 * t);
                double hy, my;
                processAmpPair (hdA, mtA, x, y, hy, my);
                // ASSERT_EQ demands bit-identical values. The first mismatch stops the case and
                // reports the host rate, channel and sample index.
                ASSERT_EQ (hy, hdB.process (x)) << host << " channel " << channel << " at " << i;
                ASSERT_EQ (my, mtB.process (y)) << host << " channel " << channel << " at " << i;
            }
        }
}
