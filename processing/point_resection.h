#pragma once

// The station of one photograph from object points whose positions are
// known, on plain data: the three-point closed form over random triples of
// marks (and the given start), the candidate that puts the most marks
// within a limit kept, then Levenberg-Marquardt steps with each mark
// weighed down by its misclosure (a wrong mark or point pulls little).

#include "processing/bundle_data.h"

class PointResection {
  public:
    struct Options {
        // A mark is in when it lies within this many standard deviations.
        double inlierLimit = 8.0;
        // The scale of the weighing-down, in standard deviations.
        double robustScale = 2.0;
        int triples = 200;
        int iterations = 15;
        bool useStart = true;  // the station's present values are a candidate
        unsigned seed = 1;
    };
    struct Result {
        bool ok = false;
        int marks = 0;        // that could be evaluated
        int inliers = 0;      // within the limit at the end
        double median = 0.0;  // misclosure, standard deviations
    };

    // `data`: one station (its values the start when options.useStart), its
    // camera, the points at their known positions and the station's marks.
    // The station's values are set to the best found; `ok` when some
    // candidate put three or more marks within the limit.
    static Result Resect(BundleData& data, const Options& options);
};
