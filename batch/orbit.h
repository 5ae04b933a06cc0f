// The measured orbital period of a batch run. The energy, momentum and Kepler
// figures it builds on are shared with the window program (simulation/orbit.h).
#pragma once

#include <string>

#include "simulation/orbit.h"
#include "simulation/step.h"

// Measures the period from the times at which the direction from body 1 to
// body 2 passes its starting direction, in the orbit plane of the start.
//
// The run calls Observe at increasing step numbers, never more than
// CheckStride() steps apart; that stride keeps the angle turned between two
// calls near pi/16 even at periapsis, so the angle unwraps safely and the
// crossing is found by cubic Hermite interpolation of the angle between two
// calls (the angular rate from the velocity brought to the step's time).
// Checking only every so many steps keeps the cost off the step loop.
class PeriodMeter {
public:
    PeriodMeter(const SimLocals& start, long double m1, long double m2);

    // False when no period is measured; Why() says why.
    bool Active() const { return active_; }
    const std::string& Why() const { return why_; }
    long long CheckStride() const { return stride_; }

    void Observe(const SimLocals& s, long long step);

    // Full turns seen, and the mean period over them (time of the last
    // crossing / turns), s. 0 turns: MeanPeriod is 0.
    long long Turns() const { return turns_; }
    long double MeanPeriod() const { return turns_ > 0 ? lastCrossing_ / turns_ : 0; }
    // Shortest and longest time between two successive crossings, s.
    long double ShortestPeriod() const { return shortest_; }
    long double LongestPeriod() const { return longest_; }
    // Set when the angle moved more than a quarter turn between two calls:
    // the time step is too coarse for this orbit and the figure is not given.
    bool Unreliable() const { return unreliable_; }

private:
    bool active_ = false;
    std::string why_;
    long long stride_ = 1;
    long double stepLength_ = 0;  // |dt|
    long double sign_ = 1;        // dt < 0 runs the motion backwards
    long double mu_ = 0;
    long double e1_[3]{}, e2_[3]{}, n_[3]{};

    bool havePrev_ = false;
    long double prevTime_ = 0, prevAngle_ = 0, prevRate_ = 0;  // unwrapped angle
    long double prevWrapped_ = 0;
    long long wraps_ = 0;
    long double firstTime_ = 0;  // time of the first call: the starting direction

    long long turns_ = 0;
    long double lastCrossing_ = 0;
    long double shortest_ = 0, longest_ = 0;
    bool unreliable_ = false;
};
