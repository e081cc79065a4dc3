/*
 * Holds features as a list whose changes can be undone, and keeps that list free of duplicates and
 * of stale links. When one object point gives way to another, the replacement step builds a trial
 * feature, looks for an equal member and then either drops the old feature or changes it in place.
 * The integrity check works in numbered stages: stage 0 reports, stage 1 rebuilds a list with a
 * wrong count, and stage 3 gathers lost features again. Reading an archive claims the members and
 * sets their owner anew.
 */
#include "features/feature_collection.h"

#include "features/feature.h"
#include "features/line.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/owned_read.h"
#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/check_version.h"
#include "services/collection_checks.h"

#include <memory>
#include <vector>

VANTREL_DEFINE_CLASS(FeatureCollection, ChangableCollection)

FeatureCollection::FeatureCollection() = default;

FeatureCollection::FeatureCollection(ChangeAgent* agent) : ChangableCollection(agent) {}

FeatureCollection::~FeatureCollection() = default;

// Reaches the members present now; a feature added later must be given its agent by whoever adds
// it.
void FeatureCollection::SetChangeAgent(ChangeAgent* agent) {
    ChangableCollection::SetChangeAgent(agent);
    for (VObject* m : *this)
        if (m) static_cast<Feature*>(m)->SetChangeAgent(agent);
}

// A negative start counts as 0. The question is put to f, not to the member, so a probe can be
// passed as f.
Feature* FeatureCollection::FindEqual(Feature* f, int start) const {
    for (int i = start < 0 ? 0 : start; i < count(); ++i) {
        VObject* m = idAt(i);
        if (m && f->isEqual(m)) return static_cast<Feature*>(m);
    }
    return nullptr;
}

void FeatureCollection::ReplaceObjectPoint(ObjectPoint* old, ObjectPoint* replacement) {
    int i = 0;
    while (i < count()) {
        auto* f = static_cast<Feature*>(idAt(i));
        int idx = -1;
        if (!f || !f->FindIndex(old, &idx)) {
            ++i;
            continue;
        }
        // A probe of f's kind with the replacement in old's place; it joins
        // no list and records nothing.
        std::unique_ptr<Feature> g;
        if (f->isA(LineCls))
            g.reset(new Line(Feature::Probe{}));
        else
            g.reset(new SurfaceElement(Feature::Probe{}));
        // Only slot idx changes. With points (old, x, old) and idx 0, the probe holds
        // (replacement, x, old).
        for (int k = 0; k < f->GetPoints()->count(); ++k)
            g->points->add(k == idx ? replacement : f->GetPoints()->idAt(k));
        // The points went straight onto the list, so the count has to be copied as well.
        g->numElements = f->Count();
        Feature* h = FindEqual(g.get(), 0);
        if (h) {
            if (h != f && h->isA(SurfaceElementCls) && f->isA(SurfaceElementCls))
                static_cast<SurfaceElement*>(h)->TakeSurfacePoints(static_cast<SurfaceElement*>(f));
            // The member that moves into f's place is visited next.
            removeSame(f);
        } else {
            // f is visited again: it may hold old in a second place.
            f->ReplaceObjectPointAt(replacement, idx);
        }
    }
}

bool FeatureCollection::CheckIntegrity(Project* project, VOrdCollect* report, int stage) {
    if (stage == 3) {
        // The live features of this collection: those it holds and those
        // that name it as their owner (another project's features stay out).
        std::vector<VObject*> members;
        // Null slots count in count() but not in members, so they also cause a rebuild, which
        // takes the order of AllInstances.
        for (VObject* m : *Feature::AllInstances()) {
            auto* f = static_cast<Feature*>(m);
            if (f && (f->GetOwner() == this || findSame(f))) members.push_back(f);
        }
        if (count() != static_cast<int>(members.size())) {
            removeAll();
            for (VObject* f : members) add(f);
            AppendReportLine(report, 808, count());
        }
        return true;
    }
    bool sound = true;
    int walked = CountByIteration(this);
    int reported = ReportedCount(this);
    if (walked != reported) {
        // Stage 0 changes nothing and stops here, leaving the members unchecked.
        if (stage == 0) {
            AppendReportLine(report, 809, walked, reported);
            return false;
        }
        if (stage == 1) {
            RebuildCollection(this);
            AppendReportLine(report, 810, count());
        }
    }
    // Going by index from the end reaches members behind a null slot.
    for (int i = count() - 1; i >= 0; --i)
        if (auto* f = static_cast<Feature*>(idAt(i)))
            if (!f->CheckIntegrity(project, report, stage)) sound = false;
    return sound;
}

// The version goes ahead of the base class data; getFrom reads in the same order.
void FeatureCollection::putTo(VArchiver& archive) {
    archive << 1.0;
    ChangableCollection::putTo(archive);
}

void FeatureCollection::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &FeatureCollectionCls, 1.0, 1.0);
    ChangableCollection::getFrom(archive);
    if (archive.isDamaged()) return;
    ClaimMembers(archive, *this, FeatureCls, true);
    // The owner is not part of the stored record, so it is set here.
    for (VObject* m : *this)
        if (m) static_cast<Feature*>(m)->SetOwner(this);
}
