// The exact orbit beside the window program's run: the reference the run is
// measured against (view/ghost.h's record), kept with the ORBIT panel's
// measurements (panels/run_samples). START takes it from the run's first
// state; each measurement of the run follows the changes the run's timeline
// logged up to its step (simulation/exact_reference.h: a change of the
// bodies starts the motion afresh, TIME=0 moves its clock) and measures the
// state against it; outside a run a state that is not where the last run
// left it is the start of the next one. The ghost (the conic and where each
// body would be) is brought up to date with each measurement.
// User-interface thread only.
#pragma once

#include "panels/run_samples.h"
#include "panels/study_window.h"
#include "simulation/exact_reference.h"

// START, once the run is going: the reference is the run's first state.
void ExactRunStarted(const RunFigures& start);
// A measurement of the run (a frame tick, a look without ticks, STOP).
void ExactRunMeasured(const RunFigures& now);
// Outside a run: the state measured again; bodiesChanged when it is no
// longer where the last measurement had it (a Load, Reset, UPDATE or an
// impulse), which makes it the reference; a clock set back moves the
// reference's clock.
void ExactStateMeasured(const RunFigures& now, bool bodiesChanged);
// A moment of the run shown again (the TIMELINE panel): measured against
// the motion from START with the changes logged up to its step.
void ExactMomentMeasured(const RunFigures& moment);
// The last measurement.
const ExactFigures& ExactRunFigures();

// Outside a frame tick, once the exact orbit moved: the view drawn again
// while it shows the ghost.
void RedrawShownExactOrbit();

// What "Accuracy study..." studies: the run's START state (from its
// timeline) over the steps the run has made, while the run's samples are
// kept (no Load or Reset since); else the record's state over one period of
// its orbit. Its clock starts at 0, as zorvant-batch's runs do. Why not,
// when it cannot be studied.
StudyRequest AccuracyStudyRequest();
