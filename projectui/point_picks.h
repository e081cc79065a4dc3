#pragma once

// What the coordinate-system dialogs share: the picked points held by id
// and found again in the project whenever they are used (a point deleted
// meanwhile is simply not found), their highlighting, and the reading of a
// typed length.

#include <string>
#include <vector>

class ObjectPoint;
class Project;
class SelectionView;
class Units;

namespace point_picks {

// The display flag bit that highlights a defining point.
constexpr int kHighlight = 4;

// The point of that id in the project; null for id 0 or a deleted point.
ObjectPoint* Find(Project* project, long id);
long IdOf(ObjectPoint* point);
// Sets or clears the highlight of the point, when it still exists.
void Highlight(SelectionView* view, Project* project, long id, int on);
// The ids picked in the photograph windows (feature points included) when
// there are exactly `count`; else message 352 with the text of whatId and
// the count, and an empty list.
std::vector<long> Pick(SelectionView* view, int count, int whatId);
// Reads a length typed with or without a unit into metres; a text that
// cannot be read shows message 484 or 415 by its form and answers false.
bool ReadLength(const Units& units, const std::string& text, double& metres);

}  // namespace point_picks
