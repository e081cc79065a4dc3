#pragma once

// The names a model file gives its materials and objects, made legal for
// the format and unique within it. OBJ names may not hold blanks; VRML
// identifiers may not hold blanks or the characters the grammar reserves,
// nor start with a digit or a sign. DXF layer names hold only letters,
// digits, "$", "-" and "_". Two different things never share a
// name: a later one gets "_2", "_3", ... after it.

#include <string>
#include <unordered_set>

class ExportNames {
  public:
    enum Rule { kObj, kVrml, kDxf };

    explicit ExportNames(Rule rule) : rule_(rule) {}

    // The name with every character the format forbids replaced by "_"
    // (and, for VRML, "_" before a leading digit or sign); "_" for an
    // empty name.
    std::string Legal(const std::string& name) const;
    // The legal name, made unique among those this set has handed out, and
    // remembered.
    std::string Unique(const std::string& name);

  private:
    Rule rule_;
    std::unordered_set<std::string> used_;
};
