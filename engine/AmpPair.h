#pragma once

#include "HD15Circuit.h"
#include "MT15Circuit.h"

namespace kelm
{

// Runs both amps on one four-times sub-sample each, with the parts of their core steps taken
// alternately: the two chains do not depend on each other, so the processor overlaps them.
// The result is bit for bit that of hd.process (hdIn) and mt.process (mtIn).
void processAmpPair (HD15Circuit& hd, MT15Circuit& mt, double hdIn, double mtIn, double& hdOut, double& mtOut);

} // namespace kelm
