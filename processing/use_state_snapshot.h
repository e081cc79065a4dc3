#pragma once

// The use states of a project's ordinary points and photographs at one
// moment, to put them back when an audit or a processing run ends without
// result: the user's project is then exactly as it was.

#include <utility>
#include <vector>

class ObjectPoint;
class Photograph;
class Project;

class UseStateSnapshot {
  public:
    explicit UseStateSnapshot(Project& project);
    // Puts every state back.
    void Restore() const;
    // Whether any state differs from the snapshot now.
    bool Changed() const;

  private:
    std::vector<std::pair<ObjectPoint*, int>> points;
    std::vector<std::pair<Photograph*, int>> photos;
};
