#pragma once

class Photograph;

// What the point manager tells the fiducial marking dialog while it is open.
class FiducialMarkingHooks {
  public:
    FiducialMarkingHooks() = default;
    FiducialMarkingHooks(const FiducialMarkingHooks&) = delete;
    FiducialMarkingHooks& operator=(const FiducialMarkingHooks&) = delete;
    virtual ~FiducialMarkingHooks() = default;

    virtual void PhotographActivated(Photograph* photo) = 0;
    virtual void SequenceEnded() = 0;
};
