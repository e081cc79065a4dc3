/*
 * Builds the one-line status text for a cylinder: size, direction, fit quality and angle, taken
 * from the solved fit and put through the project's active transform and units. A change of
 * cylinder rebuilds the text and moves the observer to the new object. An unsolved cylinder, or no
 * project, gives the same line with zeros and no quality word.
 */
#include "marking/cylinder_status_bar.h"

#include "fitting/basic_affine.h"
#include "fitting/cylinder.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/registered_object.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(CylinderStatusBar, StatusContents)

namespace {

constexpr int kPoor = 765;
constexpr int kFair = 766;
constexpr int kGood = 767;

}  // namespace

CylinderStatusBar::CylinderStatusBar(Cylinder* c, Project* proj) : cylinder(c), project(proj) {
    Watch();
}

void CylinderStatusBar::Watch() {
    SetObserver(cylinder ? new RegisteredObject(&cylinder->GetRegistration(),
                                                static_cast<StatusContents*>(this),
                                                &StatusContents::ObjectChanged)
                         : nullptr);
}

void CylinderStatusBar::SetCylinder(Cylinder* c) {
    cylinder = c;
    RebuildTexts();
    Watch();
}

int CylinderStatusBar::QualityString(double error) {
    if (error < 1.5) return kGood;
    return error < 7.5 ? kFair : kPoor;
}

void CylinderStatusBar::RebuildTexts() {
    if (!cylinder) return;
    ClearTexts();
    VString diameterText("0.0");
    double length = 0, angle = 0, error = 0;
    Point3DDouble direction(0, 0, 0);
    std::string quality;
    int oriented = 0;
    if (cylinder->IsSolved() && project) {
        Units units = project->GetUnits();
        BasicAffine* transform = project->GetActiveTransform();
        Point3DDouble axis[2];
        cylinder->GetAxis(axis);
        Point3DDouble a = axis[0], b = axis[1];
        // ConvertPoint works in place, so if the second end fails the first is already changed;
        // both go back to avoid mixing two coordinate systems.
        if (transform && !(transform->ConvertPoint(a) && transform->ConvertPoint(b))) {
            a = axis[0];
            b = axis[1];
        }
        Point3DDouble d(units.FromMetres(b.x() - a.x()), units.FromMetres(b.y() - a.y()),
                        units.FromMetres(b.z() - a.z()));
        length = d.norm();
        direction = d;
        direction.normalize();
        double scale = 1.0;
        if (!transform || !transform->GetScale(scale)) scale = 1.0;
        const double diameter = 2.0 * cylinder->GetRadius() * scale;
        diameterText = units.Format(diameter);
        int worst = 0;
        double largest = 0, rms = 0;
        cylinder->ComputeResiduals(worst, largest, rms, oriented);
        // With radius 0.5, scale 2 and rms 0.01 the diameter is 2 and the error 0.01 * 2 / 2 * 100
        // = 1 percent, which is good. A diameter near zero is not divided by, and the plain rms
        // stands in.
        error = diameter > 1e-10 ? rms * scale / diameter * 100.0 : rms;
        quality = win32::loadString(QualityString(error));
        angle = cylinder->MaxIntersectionAngle();
    }
    VString text;
    text.prints(win32::loadString(ids::kCylinderStatusFormat).c_str(), cylinder->GetId(),
                diameterText.gs(), length, direction.x(), direction.y(), direction.z(), angle,
                error, quality.c_str(), oriented);
    AddText(text.gs(), kPosition);
    SetBuilt();
}

VString CylinderStatusBar::GetText() {
    const TextTable& texts = GetTexts();
    return texts.empty() ? VString("") : texts.front().text;
}
