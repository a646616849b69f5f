/*
 * Runs one sample through both amps. Each amp's front, middle and back steps are interleaved, and
 * when both amps oversample, their half-band up- and down-sampling wraps the steps.
 */
#include "AmpPair.h"

#include "DspMath.h"

namespace kelm
{

void processAmpPair (HD15Circuit& hd, MT15Circuit& mt, double hdIn, double mtIn, double& hdOut, double& mtOut)
{
    const auto both = [&hd, &mt] (double h, double m, double& hy, double& my) {
        h = hd.front (h);
        m = mt.front (m);
        h = hd.middle (h);
        m = mt.middle (m);
        hy = hd.back (h);
        my = mt.back (m);
    };

    hdIn = finiteOrZero (hdIn);
    mtIn = finiteOrZero (mtIn);
    double hy, my;
    // Only when both amps run at two times: each input splits into two sub-samples, both chains
    // run on the first pair and then the second, and halfBand recombines them. Otherwise each amp
    // gets a single pass.
    if (hd.twoTimes == 2 && mt.twoTimes == 2)
    {
        double ha, hb, ma, mb, hya, hyb, mya, myb;
        hd.halfBand.up (hdIn, ha, hb);
        mt.halfBand.up (mtIn, ma, mb);
        both (ha, ma, hya, mya);
        both (hb, mb, hyb, myb);
        hy = hd.halfBand.down (hya, hyb);
        my = mt.halfBand.down (mya, myb);
    }
    else
    {
        both (hdIn, mtIn, hy, my);
    }
    hdOut = hd.guardOutput (hy);
    mtOut = mt.guardOutput (my);
}

} // namespace kelm
