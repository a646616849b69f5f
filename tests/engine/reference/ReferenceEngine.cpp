// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceEngine.h"

namespace kelm::reference
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

// Side and microphone levels: at or below -59.5 dB the level is silence.
double levelGain (double db) { return db <= -59.5 ? 0.0 : dbToGain (db); }

double clampKnob (double v) { return std::max (std::min (v, 10.0), 0.0); }

double finiteOrZero (double x) { return std::isfinite (x) ? x : 0.0; }

int oversamplingFactor (double hostRate) { return 4.0 * hostRate < 300000.0 ? 2 : 1; }
} // namespace

KelmAmpEngine::KelmAmpEngine()
{
    // Give every model the rates of the construction-time host rate, so that parameters
    // applied before the first preparation never compute with a rate of 0.
    setModelRates (sampleRate);
}

void KelmAmpEngine::setModelRates (double hostRate)
{
    const double rate4x = 4.0 * hostRate;
    const int k = oversamplingFactor (hostRate);
    hd15.factor = k;
    hd15.stageRate = rate4x * k;
    mt15.factor = k;
    mt15.rate4x = rate4x;
    mt15.stageRate = rate4x * k;
    mt15.stageDt = 1.0 / mt15.stageRate;
    for (double* fs : { &pedalboard.riot.fs, &pedalboard.riotR.fs, &pedalboard.ydL.fs, &pedalboard.ydR.fs,
                        &pedalboard.vizuvL.fs, &pedalboard.vizuvR.fs, &pedalboard.tremL.fs, &pedalboard.tremR.fs,
                        &pedalboard.timeline.fs, &pedalboard.blueSky.fs })
        *fs = rate4x;
}

void KelmAmpEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const double fs = sampleRate;

    gateL.prepare (fs);
    gateR.prepare (fs);

    firCoeffs(); // build the shared prototype here rather than on the audio thread
    upsamplerL.clear();
    upsamplerR.clear();
    decimatorHd.clear();
    decimatorMt.clear();

    mt15.prepare (fs);
    hd15.prepare (fs);
    // The circuits' first-order shelves keep their memory through their own preparation;
    // a preparation discards every signal state, or the old state comes out as a thump.
    hd15.voicing.z1 = 0.0;
    mt15.leadShelf.z1 = 0.0;
    mt15.cleanShelf.z1 = 0.0;

    pedalboard = Pedalboard {};
    pedalboard.prepare (4.0 * fs);

    matchLpCoefHd = matchLpCoefMt = 1.0 - std::exp (-2.0 * kPi * 150.0 / fs);
    matchMeanHd = matchMeanMt = 0.0;
    matchEnergyHd = matchEnergyMt = 0.0;
    matchSumHd = matchSumMt = 0.0;
    matchCount = 0;
    matchWindow = 256;
    matchEnergyCoef = 1.0 - std::exp (-256.0 / (2.0 * fs));
    matchGlideCoefHd = matchGlideCoefMt = timeCoef (0.3, fs);
    matchGainHd = matchGainMt = 1.0;
    matchCurrentHd = matchCurrentMt = 1.0;

    hdCab.reset();
    mtCab.reset();
    hdCab.setSpec (sizedCab (kCabHD, params.hdCabSize, 0));
    mtCab.setSpec (sizedCab (kCabMT, params.mtCabSize, 1));
    lastHdCabSize = params.hdCabSize;
    lastMtCabSize = params.mtCabSize;

    for (Smoother* s : { &inputGainSmoother, &hdLevelSmoother, &mtLevelSmoother, &outputGainSmoother,
                         &widthSmoother, &hdPolaritySmoother, &mtPolaritySmoother })
        s->coef = timeCoef (0.02, fs);
    setParams (lastRecord);
    for (Smoother* s : { &inputGainSmoother, &hdLevelSmoother, &mtLevelSmoother, &outputGainSmoother,
                         &widthSmoother, &hdPolaritySmoother, &mtPolaritySmoother })
        s->snap();
    pedalboard.snapToTargets();

    computeMakeupGains();

    peakHd = peakMt = 0.0;
}

void KelmAmpEngine::computeMakeupGains()
{
    // Loudness of each side's native cabinet with its default microphone: an impulse
    // response that replaces the cabinet is brought to a comparable level.
    const auto energyOf = [this] (const CabSpec& spec, double position)
    {
        Cab cab;
        cab.reset();
        cab.setSpec (spec);
        const double levels[3] = { 0.0, 0.0, 0.0 };
        cab.set (sampleRate, 0, position, levels);
        double e = 0.0;
        for (int i = 0; i < 16384; ++i)
        {
            const double y = cab.process (i == 0 ? 1.0 : 0.0);
            e += y * y;
        }
        return e;
    };
    irMakeupHd = 8.0 * std::sqrt (energyOf (kCabHD, 0.3));
    irMakeupMt = 8.0 * std::sqrt (energyOf (kCabMT, 0.35));
}

void KelmAmpEngine::setParams (const Params& p)
{
    lastRecord = p;
    params = p;
    Params& q = params;

    // "Both amps" offsets.
    q.hdDrive = clampKnob (p.hdDrive + p.bothGain);
    q.mtCleanVol = clampKnob (p.mtCleanVol + p.bothGain);
    q.mtGain = clampKnob (p.mtGain + p.bothGain);
    q.hdBass = clampKnob (p.hdBass + p.bothBass);
    q.mtCleanBass = clampKnob (p.mtCleanBass + p.bothBass);
    q.mtLeadBass = clampKnob (p.mtLeadBass + p.bothBass);
    q.hdMid = clampKnob (p.hdMid + p.bothMid);
    q.mtCleanMid = clampKnob (p.mtCleanMid + p.bothMid);
    q.mtLeadMid = clampKnob (p.mtLeadMid + p.bothMid);
    q.hdTreble = clampKnob (p.hdTreble + p.bothTreble);
    q.mtCleanTreble = clampKnob (p.mtCleanTreble + p.bothTreble);
    q.mtLeadTreble = clampKnob (p.mtLeadTreble + p.bothTreble);
    q.hdPresence = clampKnob (p.hdPresence + p.bothPresence);
    q.mtPresence = clampKnob (p.mtPresence + p.bothPresence);

    // Engine-level targets.
    inputGainSmoother.target = dbToGain (q.inputGain);
    const double threshold = q.gate <= -89.5 ? 0.0 : dbToGain (q.gate);
    gateL.threshold = gateR.threshold = threshold;
    outputGainSmoother.target = dbToGain (q.outputGain);
    widthSmoother.target = std::max (std::min (q.width, 1.0), 0.0);
    hdPolaritySmoother.target = q.hdPhase ? -1.0 : 1.0;
    mtPolaritySmoother.target = q.mtPhase ? -1.0 : 1.0;
    hdLevelSmoother.target = q.hdOn ? levelGain (q.hdMix) * dbToGain (q.bothMaster - 1.5) : 0.0;
    mtLevelSmoother.target = q.mtOn ? levelGain (q.mtMix) * dbToGain (q.bothMaster - 8.0) : 0.0;

    // Amp circuits.
    HD15Circuit::Controls hd;
    hd.drive = q.hdDrive;
    hd.bass = q.hdBass;
    hd.mid = q.hdMid;
    hd.treble = q.hdTreble;
    hd.presence = q.hdPresence;
    hd.level = q.hdLevel;
    hd.triode = q.hdTriode;
    hd15.setControls (hd);

    MT15Circuit::Controls mt;
    mt.channel = q.mtChannel;
    mt.cleanVol = q.mtCleanVol;
    mt.cleanTreble = q.mtCleanTreble;
    mt.cleanMid = q.mtCleanMid;
    mt.cleanBass = q.mtCleanBass;
    mt.boost = q.mtBoost;
    mt.gain = q.mtGain;
    mt.master = q.mtMaster;
    mt.leadTreble = q.mtLeadTreble;
    mt.leadMid = q.mtLeadMid;
    mt.leadBass = q.mtLeadBass;
    mt.overdrive = q.mtOverdrive;
    mt.presence = q.mtPresence;
    mt.half = q.mtHalf;
    mt15.setControls (mt);

    // Pedals, with the host tempo for the synced delay and tremolo.
    pedalboard.setRiot (q.riotOn, q.riotDist, q.riotLevel, q.riotTone, q.riotVoice);
    pedalboard.setYellowDrive (q.ydOn, q.ydChannel, q.ydAGain, q.ydATone, q.ydALevel, q.ydBGain, q.ydBTone, q.ydBLevel);
    pedalboard.setVizuv (q.vizuvOn, q.vizuvBoost, q.vizuvTone);
    pedalboard.setTremolo (q.tremOn, q.tremRate, q.tremDepth, q.tremSync, q.tremDiv, q.bpm, q.ppq, q.isPlaying);
    pedalboard.setTimeline (q.tlOn, q.tlTime, q.tlSync, q.tlDiv, q.bpm, q.tlRepeats, q.tlMix, q.tlFilter, q.tlMod, q.tlPing);
    pedalboard.setBlueSky (q.bsOn, q.bsDecay, q.bsPre, q.bsMix, q.bsTone, q.bsType);

    applyCabinets();
}

void KelmAmpEngine::applyCabinets()
{
    if (params.hdCabSize != lastHdCabSize)
    {
        lastHdCabSize = params.hdCabSize;
        hdCab.setSpec (sizedCab (kCabHD, params.hdCabSize, 0));
    }
    if (params.mtCabSize != lastMtCabSize)
    {
        lastMtCabSize = params.mtCabSize;
        mtCab.setSpec (sizedCab (kCabMT, params.mtCabSize, 1));
    }
    const double hdLevels[3] = { params.hdMix57, params.hdMixRibbon, params.hdMix103 };
    hdCab.set (sampleRate, params.hdMic, params.hdMicPos, hdLevels);
    const double mtLevels[3] = { params.mtMix57, params.mtMixRibbon, params.mtMix103 };
    mtCab.set (sampleRate, params.mtMic, params.mtMicPos, mtLevels);
}

int KelmAmpEngine::getLatencySamples() const
{
    // Up- and decimation filters delay 127 samples at four times the rate; the circuits'
    // two-times stage adds 15 more when it runs.
    const bool twoTimes = 4.0 * sampleRate < 300000.0;
    return static_cast<int> (std::lround ((twoTimes ? 142.0 : 127.0) / 4.0));
}

void KelmAmpEngine::renderSides (const double* inL, const double* inR, int n)
{
    const bool stereo = inR != nullptr && trueStereo;
    const bool mtTwoTimes = mt15.factor == 2;

    // An amp switched off keeps running until its side level has glided out, so that the
    // fade of the level has something to act on. The level smoother is stepped later, in
    // the output stage; its trajectory is followed here sample by sample so that the
    // decision does not depend on how a block is split into chunks.
    double hdLevel = hdLevelSmoother.current;
    double mtLevel = mtLevelSmoother.current;

    for (int j = 0; j < n; ++j)
    {
        const double g = inputGainSmoother.step();
        hdLevel += hdLevelSmoother.coef * (hdLevelSmoother.target - hdLevel);
        mtLevel += mtLevelSmoother.coef * (mtLevelSmoother.target - mtLevel);
        const bool hdRun = params.hdOn || hdLevel > kRunFloor;
        const bool mtRun = params.mtOn || mtLevel > kRunFloor;

        double subL[4], subR[4];
        if (stereo)
        {
            // A non-finite input sample enters as silence, so no state is poisoned by it.
            const double xL = gateL.process (finiteOrZero (g * inL[j]));
            const double xR = gateR.process (finiteOrZero (g * inR[j]));
            upsamplerL.process (xL, subL);
            upsamplerR.process (xR, subR);
        }
        else
        {
            const double x = inR != nullptr ? (inL[j] + inR[j]) * 0.5 : inL[j];
            upsamplerL.process (gateL.process (finiteOrZero (g * x)), subL);
        }

        double hdSub[4], mtSub[4];
        for (int s = 0; s < 4; ++s)
        {
            if (stereo)
                pedalboard.processStereo (subL[s], subR[s]);
            else
                pedalboard.process (subL[s]);

            hdSub[s] = hdRun ? hd15.process (pedalboard.outL) : 0.0;

            if (! mtRun)
                mtSub[s] = 0.0;
            else if (mtTwoTimes)
                mtSub[s] = mt15.halfBand.process (pedalboard.outR, [this] (double v) { return mt15.tick (v); });
            else
                mtSub[s] = mt15.tick (pedalboard.outR);
        }

        const double dHd = finiteOrZero (decimatorHd.process (hdSub));
        const double dMt = finiteOrZero (decimatorMt.process (mtSub));

        hdBlock[j] = params.hdIr ? 0.5 * dHd : params.hdCab ? hdCab.process (0.5 * dHd) : 0.35 * dHd;
        mtBlock[j] = params.mtIr ? 0.5 * dMt : params.mtCab ? mtCab.process (0.5 * dMt) : 0.35 * dMt;
    }
}

void KelmAmpEngine::renderOutput (double* outL, double* outR, int n)
{
    const double aHd = params.hdIr ? irMakeupHd : 1.0;
    const double aMt = params.mtIr ? irMakeupMt : 1.0;
    double pl = 0.0, pr = 0.0;

    for (int j = 0; j < n; ++j)
    {
        // The impulse-response hook writes these blocks; a non-finite result counts as silence.
        const double h = kWeightHd * (finiteOrZero (hdBlock[j]) * aHd);
        const double m = kWeightMt * (finiteOrZero (mtBlock[j]) * aMt);

        matchMeanHd += matchLpCoefHd * (h - matchMeanHd);
        matchMeanMt += matchLpCoefMt * (m - matchMeanMt);
        const double eh = h - matchMeanHd;
        const double em = m - matchMeanMt;
        matchSumHd += eh * eh;
        matchSumMt += em * em;
        if (++matchCount >= matchWindow)
            updateLevelMatch();

        matchCurrentHd += matchGlideCoefHd * (matchGainHd - matchCurrentHd);
        matchCurrentMt += matchGlideCoefMt * (matchGainMt - matchCurrentMt);
        const double hdLevel = hdLevelSmoother.step();
        const double hdPolarity = hdPolaritySmoother.step();
        const double mtLevel = mtLevelSmoother.step();
        const double mtPolarity = mtPolaritySmoother.step();
        const double width = widthSmoother.step();
        const double outGain = outputGainSmoother.step();

        double l = h * (matchCurrentHd * hdLevel * hdPolarity) / kWeightHd;
        double r = m * (matchCurrentMt * mtLevel * mtPolarity) / kWeightMt;

        const double mid = (l + r) * 0.5;
        l = mid + (l - mid) * width;
        r = mid + (r - mid) * width;

        l *= outGain;
        r *= outGain;

        pl = std::max (pl, std::abs (l));
        pr = std::max (pr, std::abs (r));
        outL[j] = l;
        outR[j] = r;
    }
    peakHd = pl;
    peakMt = pr;
}

void KelmAmpEngine::updateLevelMatch()
{
    const double sumHd = matchSumHd;
    const double sumMt = matchSumMt;
    matchSumHd = matchSumMt = 0.0;
    matchCount = 0;

    // A measure driven beyond the double range is dropped, and the means restart.
    if (! std::isfinite (matchMeanHd) || ! std::isfinite (matchMeanMt))
        matchMeanHd = matchMeanMt = 0.0;

    if (! (params.matchLevels && params.hdOn && params.mtOn))
    {
        matchGainHd = matchGainMt = 1.0;
        matchEnergyHd = matchEnergyMt = 0.0;
        return;
    }

    const double eHd = sumHd / matchWindow;
    const double eMt = sumMt / matchWindow;
    if (! (eHd > 1.0e-8 && eMt > 1.0e-8) || ! std::isfinite (eHd) || ! std::isfinite (eMt))
        return;

    if (matchEnergyHd <= 0.0 || matchEnergyMt <= 0.0)
    {
        matchEnergyHd = eHd;
        matchEnergyMt = eMt;
    }
    else
    {
        matchEnergyHd += matchEnergyCoef * (eHd - matchEnergyHd);
        matchEnergyMt += matchEnergyCoef * (eMt - matchEnergyMt);
    }

    const double d = std::max (std::min (10.0 * std::log10 (matchEnergyHd / matchEnergyMt), 36.0), -36.0);
    matchGainHd = std::pow (10.0, -d / 40.0);
    matchGainMt = std::pow (10.0, d / 40.0);
}

} // namespace kelm::reference
