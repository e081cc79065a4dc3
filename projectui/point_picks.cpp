/*
 * Holds picked points as ids and looks them up again on each use. Id 0 stands for no point both
 * ways: IdOf gives it for null and Find turns it, or a null project, back into null. Highlight
 * does nothing when the point is gone.
 */
#include "projectui/point_picks.h"

#include "features/object_point.h"
#include "model/project.h"
#include "platform/win32/resources.h"
#include "projectui/selection_view.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/units.h"

namespace point_picks {

ObjectPoint* Find(Project* project, long id) {
    return project && id > 0 ? project->FindObjectPoint(static_cast<int>(id)) : nullptr;
}

long IdOf(ObjectPoint* point) {
    return point ? point->GetId() : 0;
}

void Highlight(SelectionView* view, Project* project, long id, int on) {
    if (!view) return;
    if (ObjectPoint* p = Find(project, id)) view->SetPointDisplayFlag(p, on, kHighlight);
}

// The number must match exactly: with a count of 3, four picked points are refused like two.
std::vector<long> Pick(SelectionView* view, int count, int whatId) {
    std::vector<long> picked = view ? view->GetFlaggedPointIds(1) : std::vector<long>();
    if (static_cast<int>(picked.size()) == count) return picked;
    ShowStringMessage(ids::kSelectPoints, win32::loadString(whatId).c_str(), count);
    return {};
}

bool ReadLength(const Units& units, const std::string& text, double& metres) {
    if (units.Parse(text.c_str(), metres)) return true;
    ShowStringMessage(units.IsValidLength(text.c_str()) ? ids::kBadNumber : ids::kBadUnit);
    return false;
}

}  // namespace point_picks
