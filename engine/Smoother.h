#pragma once

namespace kelm
{

// One-pole glide of a parameter value toward its target, one step per host sample.
struct Smoother
{
    double current = 0.0;
    double target = 0.0;
    double coef = 0.0;

    double step()
    {
        current += coef * (target - current);
        return current;
    }

    void snap() { current = target; }
};

} // namespace kelm
