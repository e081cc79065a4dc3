/*
 * Keeps a feature's ordered point list in step with the feature lists held by the points
 * themselves. Adding, replacing, reading and destroying each update both sides, so no point keeps
 * a link to a feature that has dropped it. A replacement is recorded with the change agent before
 * the list changes, and undo comes back through ApplyChange into the same replacement. Features
 * other than probes also stand on a shared registry from construction to destruction.
 */
#include "features/feature.h"

#include "platform/views/v_archiver.h"

#include "features/feature_archive.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/object_name.h"
#include "model/feature_change.h"
#include "model/report_line.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/change_agent.h"
#include "services/collection_checks.h"
#include "services/property_change.h"

#include <vector>

VANTREL_DEFINE_CLASS(Feature, VObject)

namespace {
// Made on first use and never deleted, so a feature destroyed late in program exit can still take
// itself off the list.
LiveRegistry& allFeatures() {
    static auto* list = new LiveRegistry;
    return *list;
}
}  // namespace

Feature::Feature() : points(new VOrdCollect) {
    allFeatures().add(this, registryPlace);
}

Feature::Feature(int max) : maxElements(max), points(new VOrdCollect) {
    allFeatures().add(this, registryPlace);
}

Feature::Feature(ChangeAgent* agent, int max) : Feature(max) {
    changeAgent = agent;
}

// The destructor does not unlink a probe from its points, so a probe must not be filled through
// AddObjectPoint: the points would keep a pointer to it after its end.
Feature::Feature(Probe, int max) : maxElements(max), points(new VOrdCollect), probe(true) {}

Feature::~Feature() {
    // A list the archiver has already freed must be neither walked nor deleted again. While a
    // discard is running the points are not touched either, as they may be gone.
    if (VArchiver::freedByDiscard(points)) points = nullptr;
    if (points) {
        if (!probe && !VArchiver::discarding())
            for (VObject* p : *points)
                if (p) static_cast<ObjectPoint*>(p)->RemoveFeature(this);
        delete points;
    }
    if (!probe) allFeatures().removeSame(this, registryPlace);
}

LiveRegistry* Feature::AllInstances() {
    return &allFeatures();
}

// The feature must have been made with new, and the caller may not use it afterwards.
bool Feature::free() {
    delete this;
    return true;
}

Colour Feature::GetColour(Project*) {
    return Colour(255, 255, 255);
}

ObjectName* Feature::GetObjectName(int) {
    return objectName;
}

void Feature::SetObjectName(ObjectName* name) {
    objectName = name;
    // The notice lives on the stack, so an observer may not keep a pointer to it.
    PropertyChange notice;
    registration.NotifyChange(this, &notice);
}

void Feature::SetMaterial(Material* m) {
    material = m;
    PropertyChange notice;
    registration.NotifyChange(this, &notice);
}

void Feature::AddObjectPoint(ObjectPoint* op) {
    if (!points) points = new VOrdCollect;
    points->add(op);
    ++numElements;
    op->AddFeature(this);
    // The default constructor leaves maxElements at -1, so such a feature fails this check on its
    // first point until a size has been read.
    VANTREL_ASSERT(numElements <= maxElements);
}

ObjectPoint* Feature::GetObjectPoint(int index) const {
    VANTREL_ASSERT(index <= maxElements);
    return points ? static_cast<ObjectPoint*>(points->idAt(index)) : nullptr;
}

// The index pointer may be null; otherwise it receives the first place of the point, counted from
// 0, or -1 when the point is absent.
bool Feature::FindIndex(const ObjectPoint* op, int* index) const {
    int i = points ? points->indexOfSame(op) : -1;
    if (index) *index = i;
    return i >= 0;
}

void Feature::ReplaceObjectPointAt(ObjectPoint* op, int index) {
    VANTREL_ASSERT(index <= maxElements);
    VObject* current = points ? points->idAt(index) : nullptr;
    bool badObjectPoint = !current || !current->isA(ObjectPointCls);
    VANTREL_ASSERT(!badObjectPoint);
    auto* old = static_cast<ObjectPoint*>(current);
    if (changeAgent)
        changeAgent->Record(new FeatureChange(index, old, this, &Feature::ApplyChange,
                                              &Feature::ReleaseChange, &Feature::CanMergeChange));
    // Replaced before the search below, so only the remaining places count: in A, B, A, putting C
    // at index 0 still finds A at index 2 and A keeps the feature.
    points->replaceAt(index, op);
    // A point that still stands elsewhere in the list keeps the feature.
    if (!points->findSame(old)) old->RemoveFeature(this);
    op->AddFeature(this);
    registration.Notify(this);
}

// Undo goes through the ordinary replacement, so it records the reverse change in its turn,
// updates both points' feature lists and notifies the observers.
void Feature::ApplyChange(ChangeRecord* record) {
    if (!record->isA(FeatureChangeCls)) return;
    auto* change = static_cast<FeatureChange*>(record);
    auto* saved = static_cast<ObjectPoint*>(change->GetPoint());
    if (saved) ReplaceObjectPointAt(saved, change->GetIndex());
}

void Feature::ReleaseChange(ChangeRecord*) {}

// Answering 0 keeps every replacement a separate undo step.
int Feature::CanMergeChange(ChangeRecord*, ChangeRecord*) {
    return 0;
}

void Feature::RemoveObjectPoint(ObjectPoint* op) {
    // Every place it stands: the point is going away.
    while (points && points->removeSame(op)) {
    }
}

bool Feature::SamePoints(const Feature* other) const {
    if (!other || numElements != other->Count()) return false;
    if (!points) return true;
    for (VObject* p : *points)
        if (!other->points || !other->points->findSame(p)) return false;
    return true;
}

// A missing list gives false, but an empty one gives true, as there is no point to fail the test.
bool Feature::AllPointsHaveApproximation() const {
    if (!points) return false;
    for (VObject* p : *points)
        if (!p || !static_cast<ObjectPoint*>(p)->HasApproximation(0)) return false;
    return true;
}

bool Feature::isEqual(const VObject* other) const {
    return other && other->isA(FeatureCls) && SamePoints(static_cast<const Feature*>(other));
}

// Stage 0 only reports a wrong count and fails; stage 1 rebuilds the list, reports its new count
// and passes. A missing list cannot be repaired here, so it fails in both stages. Later stages let
// either case through.
bool Feature::CheckIntegrity(Project*, VOrdCollect* report, int stage) {
    if (!points) {
        if (stage <= 1) {
            AppendReportLine(report, 827);
            return false;
        }
        return true;
    }
    int walked = CountByIteration(points);
    int reported = ReportedCount(points);
    if (walked != reported) {
        if (stage == 0) {
            AppendReportLine(report, 828, walked, reported);
            return false;
        }
        if (stage == 1) {
            RebuildCollection(points);
            AppendReportLine(report, 829, points->count());
        }
    }
    return true;
}

// The order is the file format and getFrom must follow it. Material and object name are read only
// from version 1.1 on; a 1.0 body ends after the points.
void Feature::putTo(VArchiver& archive) {
    archive << 1.1;
    archive << maxElements << numElements;
    archive.putObject(points);
    archive.putObject(material);
    archive.putObject(objectName);
}

void Feature::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &FeatureCls, 1.0, 1.1);
    archive >> maxElements >> numElements;
    VOrdCollect* list = GetOwnedList(archive, ObjectPointCls);
    if (archive.isDamaged()) return;
    // The counts index the point list: a file cannot make them unusable.
    if (maxElements < 0 || numElements < 0 || numElements > maxElements ||
        (list && list->count() > maxElements)) {
        archive.markDamaged();
        return;
    }
    // The old points are unlinked before their list is deleted, or they would go on naming this
    // feature without being among its points.
    if (points) {
        for (VObject* p : *points)
            if (p) static_cast<ObjectPoint*>(p)->RemoveFeature(this);
        delete points;
    }
    points = list;
    if (version >= 1.1) {
        material = ReadReference<Material>(archive, MaterialCls);
        objectName = ReadObjectNameReference(archive, storedNameString);
    }
    // The body stores only the feature's side of the link, so each point is told of the feature
    // again here.
    if (points)
        for (VObject* p : *points) static_cast<ObjectPoint*>(p)->AddFeature(this);
}
