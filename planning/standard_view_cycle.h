#pragma once

// The standard directions of the planner's edit views: the turn the "<>"
// button makes from one to the next, and the axis indicator that names the
// two model axes a view shows. Angles are whole degrees.
class StandardViewCycle {
  public:
    struct Turn {
        int elevation;
        int azimuth;
        int titleId;  // the new view's title string
    };
    // The next standard view from (elevation, azimuth): top and bottom swap,
    // right goes left, left front, front... back, anything else back.
    static Turn Next(int elevation, int azimuth);

    struct Indicator {
        int cornerX, cornerY;  // the right angle's corner
        int armX;              // the horizontal arm's end (same y)
        int topY;              // the vertical arm's end (same x)
        int firstId, firstX, firstY;
        int secondId, secondX, secondY;
    };
    // The indicator of a view of client height h.
    static Indicator AxisIndicator(int elevation, int azimuth, int h);
};
