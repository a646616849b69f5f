#pragma once

namespace kelm::tube
{

// Component values of one common-cathode 12AX7 stage (SI units).
struct StageSpec
{
    double bPlus = 0.0;      // plate supply at nominal supply (V)
    double rPlate = 0.0;     // plate load (ohm)
    double rCathode = 0.0;   // cathode resistor (ohm)
    double cCathode = 0.0;   // cathode bypass capacitor (F); 0 = unbypassed
    double cCoupling = 0.0;  // input coupling capacitor (F)
    double rGrid = 0.0;      // grid leak to ground (ohm)
    double rSource = 0.0;    // source resistance plus grid stopper in series with the grid (ohm)
    double inputGain = 1.0;  // factor applied to the input voltage
};

} // namespace kelm::tube
