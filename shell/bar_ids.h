// The control bar's control ids, for the bar and for what enables its
// buttons during a run.
#pragma once

// Control ids of the bar.
enum BarId : int {
    kBarStart = 105,
    kBarStop = 110,
    kBarData = 115,
    kBarImpulse = 120,
    kBarTime = 125,
    kBarView = 130,
    kBarLookOrigin = 135,
    kBarLookBody2 = 140,
    kBarLookBody1 = 145,
    kBarTheme = 150,
    kBarFullScreen = 155,
    kBarFps = 160,
    kBarOrbit = 165,
    kBarTimeline = 170,
    kBarManoeuvre = 175,
    kBarEnd = 199,
    kBarFpsLabel = 200,
    kBarLookLabel = 210,
};
