#pragma once

class Feature;
class MarkedPoint;
class Photograph;

// Finds the features that depend on a mark of a photograph (the marking
// layer's point manager answers it), so that removing the photograph takes
// them out of the project too.
class DependentFeatureFinder {
  public:
    virtual ~DependentFeatureFinder();
    // A feature of the project that depends on the mark and is still in the
    // project's features, or null when none is left.
    virtual Feature* FindDependentFeature(MarkedPoint* mark, Photograph* photo) = 0;
};
