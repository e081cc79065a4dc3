/*
 * Keeps the drawn picture of a camera layout in step with the layout: a render object for the
 * world object, a symbol for each drawn station and a plain flag per restriction plane. Build sets
 * the list's scale and then fills the store; Rebuild later compares the tables with the layout and
 * drops, re-places or adds entries. The store owns its tables and render objects, but only points
 * to the stations, planes and world object. Station selection lives in two places, the symbols'
 * highlights and selectedStations, which the select and deselect methods change together.
 */
#include "planning/layout_render_store.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/restriction_plane.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "planning/center_point.h"
#include "planning/plg_file_reader.h"
#include "planning/three_d_shape_render_object.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_set.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/unsigned32_array.h"

#ifndef VANTREL_DATA_DIR
#define VANTREL_DATA_DIR ""
#endif

VANTREL_DEFINE_UNSTORED_CLASS(LayoutRenderStore, RenderStore)

namespace fs = std::filesystem;

namespace {

constexpr const char* kSymbolFile = "camera.plg";

// The folder of the station symbol: the settings' folder, the data folder
// named by VANTREL_DATA_PATH, then where the program installs its data; the
// current folder when none holds the file.
std::string SymbolFolder() {
    // Candidates are gathered in order of precedence and the first that holds the file wins, so a
    // settings folder without the file does not hide the later ones.
    std::vector<std::string> folders;
    const std::string set = Preferences::Global().GetString("path", "", "General").str();
    if (!set.empty()) folders.push_back(set);
    if (const char* data = std::getenv("VANTREL_DATA_PATH"); data != nullptr && *data != 0)
        folders.emplace_back(data);
    if (*VANTREL_DATA_DIR != 0) folders.emplace_back(VANTREL_DATA_DIR);
    // With an error code the file checks report failure instead of throwing, and a folder that
    // cannot be examined is passed over.
    std::error_code error;
    for (const std::string& folder : folders)
        if (fs::is_regular_file(fs::path(folder) / kSymbolFile, error)) return folder;
    return fs::current_path(error).string();
}

Point3DDouble PositionOf(const CameraStation* station) {
    const Point3DRandom p = station->GetPosition();
    return {p.x().Value(), p.y().Value(), p.z().Value()};
}

}  // namespace

// The folder is settled once, at construction. Later changes to the settings or the environment do
// not reach this store; SetPlgPath does.
LayoutRenderStore::LayoutRenderStore() : plgPath(SymbolFolder()) {}

// While this constructor runs, virtual calls reach this class's Build, Rescale and Draws, not an
// override. A derived class with its own versions has to start from the default constructor and
// call Build itself.
LayoutRenderStore::LayoutRenderStore(CameraLayout* layout) : LayoutRenderStore() {
    cameraLayout = layout;
    Build();
}

// The render objects leave the render list here, while the base class and its list still exist and
// before the members that own them are destroyed.
LayoutRenderStore::~LayoutRenderStore() {
    DeleteStationSymbols();
    ClearWorldObject();
}

void LayoutRenderStore::ScaleToLayout(bool useStations) {
    VANTREL_ASSERT(cameraLayout);
    const VOrdCollect* stations = cameraLayout->GetStations();
    Extents extents;
    if (useStations && stations != nullptr && stations->count() > 0) {
        extents = cameraLayout->GetExtents();
    } else {
        WorldObject* world = cameraLayout->GetWorldObject();
        if (world != nullptr && world->GetShape() != nullptr)
            extents = world->GetShape()->GetExtents();
        // A lone world object takes a third of the measured range: a block 200 long counts as 600.
        extents.Scale(3.0);
    }
    // Nothing to measure keeps the list's scale unset.
    if (extents.IsEmpty() == 0) renderList->SetScale(extents);
}

// Entries are appended without a check for existing ones, so this is for a store that has no
// symbols or flags yet; Rebuild is the call for a filled one. Rescale comes first because the
// world's render object takes the list's scale when it is made.
void LayoutRenderStore::Build() {
    VANTREL_ASSERT(cameraLayout);
    Rescale();
    SetWorldObject(cameraLayout->GetWorldObject());
    if (const VOrdCollect* stations = cameraLayout->GetStations())
        for (VObject* station : *stations)
            if (Draws(static_cast<CameraStation*>(station)))
                AddStationSymbol(static_cast<CameraStation*>(station));
    if (const VOrdCollect* planes = cameraLayout->GetRestrictionPlanes())
        for (VObject* plane : *planes) AddRestrictionFlag(static_cast<RestrictionPlane*>(plane));
}

// Rebuild asks this again for stations that already have a symbol, so an override whose answer
// turns to false makes the symbol go.
bool LayoutRenderStore::Draws(const CameraStation* /*station*/) const {
    return true;
}

void LayoutRenderStore::Rebuild() {
    VANTREL_ASSERT(!plgPath.empty());
    VANTREL_ASSERT(cameraLayout);
    // Another world object may be of quite another size: at the old scale
    // it would draw as a speck, or beyond the views.
    const bool newWorld = cameraLayout->GetWorldObject() != worldObject;
    // This sets worldObject to null, so the comparison for newWorld has to be made before it.
    ClearWorldObject();
    if (newWorld) Rescale();
    // The world's render object is made anew even when the world object is the same, which picks
    // up its present shape, origin and scale.
    SetWorldObject(cameraLayout->GetWorldObject());

    const VOrdCollect* stations = cameraLayout->GetStations();
    auto inLayout = [](const VOrdCollect* list, const VObject* member) {
        return list != nullptr && list->indexOfSame(member) >= 0;
    };
    if (cameraStationTable) {
        std::vector<StationEntry> kept;
        // Symbols of removed stations leave the kernel first, so that a
        // failed read of a new one leaves a consistent table.
        for (StationEntry& entry : *cameraStationTable) {
            // The membership test comes first, so Draws is asked only about stations still in the
            // layout; a removed station is compared by address and not used otherwise.
            if (inLayout(stations, entry.station) && Draws(entry.station)) {
                kept.push_back(std::move(entry));
                continue;
            }
            // Without this the selection would go on naming a station that has no symbol.
            std::erase(selectedStations, entry.station);
            renderList->Remove(entry.symbol.get());
        }
        *cameraStationTable = std::move(kept);
        if (stations != nullptr) {
            for (VObject* member : *stations) {
                auto* station = static_cast<CameraStation*>(member);
                if (!Draws(station)) continue;
                // Kept symbols are placed again as well: the station may have moved, and Rescale
                // above may have changed the scale their positions depend on.
                if (SymbolOf(station) != nullptr)
                    UpdateStation(station);
                else
                    AddStationSymbol(station);
            }
            // The table follows the layout's order.
            std::stable_sort(cameraStationTable->begin(), cameraStationTable->end(),
                             [stations](const StationEntry& a, const StationEntry& b) {
                                 // New symbols were appended at the end. If the layout holds A, B,
                                 // C and A is the new one, the table reads B, C, A before the sort
                                 // and A, B, C after it.
                                 return stations->indexOfSame(a.station) <
                                        stations->indexOfSame(b.station);
                             });
        }
    }
    if (restrictionTable) {
        const VOrdCollect* planes = cameraLayout->GetRestrictionPlanes();
        // The flags are built afresh in the layout's order, so planes that left the layout drop
        // out without a separate search.
        std::vector<RestrictionFlag> flags;
        if (planes != nullptr) {
            for (VObject* member : *planes) {
                auto* plane = static_cast<RestrictionPlane*>(member);
                auto old =
                    std::find_if(restrictionTable->begin(), restrictionTable->end(),
                                 [plane](const RestrictionFlag& f) { return f.plane == plane; });
                // A plane known before keeps its selected value, and one just added starts at 0.
                flags.push_back({old != restrictionTable->end() ? old->selected : 0, plane});
            }
        }
        *restrictionTable = std::move(flags);
    }
}

// The kernel's axes are (x, z, y), so y and z change places in both points. At a scale of 312.5 a
// station at (-250, -350, 300) goes to (-78125, 93750, -109375). The direction is swapped but not
// scaled, as only the position depends on the layout's size.
void LayoutRenderStore::PlaceSymbol(ThreeDShapeRenderObject& symbol, CameraStation* station) {
    const double scale = renderList->GetScale();
    const Point3DDouble p = PositionOf(station);
    const Point3DDouble d = station->GetViewDirection();
    symbol.Place(Point3DDouble(p.x() * scale, p.z() * scale, p.y() * scale),
                 Point3DDouble(d.x(), d.z(), d.y()));
    symbol.Roll(static_cast<int>(station->GetTwist()));
}

// The file is read for each new symbol, before the list or the table is touched, so a failed read
// leaves both as they were, apart from a table that may have been created empty.
void LayoutRenderStore::AddStationSymbol(CameraStation* station) {
    if (!cameraStationTable) cameraStationTable = std::make_unique<std::vector<StationEntry>>();
    const std::string file = (fs::path(plgPath) / kSymbolFile).string();
    PlgFileReader reader(file.c_str());
    const std::unique_ptr<ThreeDShape> shape(reader.GetShape());
    VANTREL_ASSERT(shape);
    // The symbol's size comes from the settings, not from the list's scale as the world object's
    // does, so a larger layout does not shrink the symbols.
    const double size = Preferences::Global().GetReal("StationSymbolSize", 4.0, "General");
    auto symbol = std::make_unique<ThreeDShapeRenderObject>(shape.get(), size);
    // AddPlaced is given the position in model units and model axes, unlike Place in PlaceSymbol,
    // which gets them scaled and swapped.
    renderList->AddPlaced(*symbol, PositionOf(station), station->GetViewDirection());
    symbol->Roll(static_cast<int>(station->GetTwist()));
    // The symbol keeps its kernel vertices, not the shape read for them.
    symbol->ForgetShape();
    cameraStationTable->push_back({std::move(symbol), station});
}

// A station without a symbol is passed over quietly, which lets callers report changes to stations
// that the store does not draw.
void LayoutRenderStore::UpdateStation(CameraStation* station) {
    ThreeDShapeRenderObject* symbol = SymbolOf(station);
    if (symbol == nullptr) return;
    PlaceSymbol(*symbol, station);
    // The marker is given points, not the station, so it does not follow a move by itself.
    if (targetMarker && symbol->IsSelected()) {
        targetMarker->SetEndPoint(PositionOf(station));
        targetMarker->SetTargetPoint(station->GetTarget());
    }
}

// The selection is cleared of the station first, even when no symbol is found. The symbol leaves
// the render list before the erase frees it.
void LayoutRenderStore::RemoveStationSymbol(CameraStation* station) {
    std::erase(selectedStations, station);
    if (!cameraStationTable) return;
    auto entry = std::find_if(cameraStationTable->begin(), cameraStationTable->end(),
                              [station](const StationEntry& e) { return e.station == station; });
    if (entry == cameraStationTable->end()) return;
    renderList->Remove(entry->symbol.get());
    cameraStationTable->erase(entry);
}

void LayoutRenderStore::DeleteStationSymbols() {
    selectedStations.clear();
    if (!cameraStationTable) return;
    for (StationEntry& entry : *cameraStationTable) renderList->Remove(entry.symbol.get());
    // The table becomes null rather than empty; the next AddStationSymbol creates it again.
    cameraStationTable.reset();
}

void LayoutRenderStore::ScaleStationSymbols(double factor) {
    VANTREL_ASSERT(cameraStationTable);
    for (StationEntry& entry : *cameraStationTable) entry.symbol->ScaleVertices(factor);
}

void LayoutRenderStore::ClearWorldObject() {
    // The list refers to the object but does not own it, so it must be taken out before the reset
    // frees it.
    if (worldRender) renderList->Remove(worldRender.get());
    worldRender.reset();
    worldObject = nullptr;
}

void LayoutRenderStore::SetWorldObject(WorldObject* world) {
    ClearWorldObject();
    worldObject = world;
    // A world object without a shape is still remembered, but has no render object. The reverse
    // holds too: while worldRender is set, worldObject had a shape when it was made.
    if (world == nullptr || world->GetShape() == nullptr) return;
    worldRender =
        std::make_unique<ThreeDShapeRenderObject>(world->GetShape(), renderList->GetScale());
    Point3DDouble origin;
    world->GetOrigin(origin);
    renderList->Add(*worldRender, origin);
}

// Changes the vertices of the existing render object, which therefore has to be there already;
// SetWorldObject would replace the object itself.
void LayoutRenderStore::SetWorldShape(WorldObject* world) {
    VANTREL_ASSERT(world && world->GetShape() && worldRender);
    worldRender->SetVertices(world->GetShape());
}

void LayoutRenderStore::AddRestrictionFlag(RestrictionPlane* plane) {
    if (!restrictionTable) restrictionTable = std::make_unique<std::vector<RestrictionFlag>>();
    restrictionTable->push_back({0, plane});
}

void LayoutRenderStore::RemoveRestrictionFlag(RestrictionPlane* plane) {
    if (!restrictionTable) return;
    std::erase_if(*restrictionTable,
                  [plane](const RestrictionFlag& f) { return f.plane == plane; });
}

void LayoutRenderStore::DeleteRestrictionFlags() {
    restrictionTable.reset();
}

int LayoutRenderStore::HasStationSymbols() const {
    return cameraStationTable && !cameraStationTable->empty() ? 1 : 0;
}

ThreeDShapeRenderObject* LayoutRenderStore::SymbolOf(const CameraStation* station) const {
    if (!cameraStationTable) return nullptr;
    for (const StationEntry& entry : *cameraStationTable)
        if (entry.station == station) return entry.symbol.get();
    return nullptr;
}

// Picking yields a different RenderObject for the same drawn thing, so entries are matched by
// kernel object and not by address. The result points into the table and is valid only until
// entries are added or removed.
LayoutRenderStore::StationEntry* LayoutRenderStore::EntryOf(const RenderObject* object) const {
    if (!cameraStationTable || object == nullptr || !object->HasObject()) return nullptr;
    for (StationEntry& entry : *cameraStationTable)
        if (entry.symbol->IsFor(object->GetKernelObject())) return &entry;
    return nullptr;
}

int LayoutRenderStore::SelectSymbol(RenderObject* object, int toggle) {
    StationEntry* entry = EntryOf(object);
    if (entry == nullptr) return 0;
    if (toggle != 0)
        entry->symbol->ToggleHighlight();
    else
        entry->symbol->Highlight();
    // The state is read after the change, so one branch serves both a plain select and a toggle
    // that switched on. Switching off leaves the target marker in place. The search keeps a
    // station from being listed twice.
    if (entry->symbol->IsSelected()) {
        SetTargetMarker(entry->station);
        if (std::find(selectedStations.begin(), selectedStations.end(), entry->station) ==
            selectedStations.end())
            selectedStations.push_back(entry->station);
    } else {
        std::erase(selectedStations, entry->station);
    }
    return 1;
}

// Unlike SelectSymbol, this leaves the target marker as it is.
void LayoutRenderStore::SelectStation(CameraStation* station) {
    VANTREL_ASSERT(cameraStationTable);
    ThreeDShapeRenderObject* symbol = SymbolOf(station);
    if (symbol == nullptr) return;
    symbol->Highlight();
    if (std::find(selectedStations.begin(), selectedStations.end(), station) ==
        selectedStations.end())
        selectedStations.push_back(station);
}

void LayoutRenderStore::SelectAllSymbols() {
    // Clearing first avoids duplicates and puts the selection in the table's order.
    selectedStations.clear();
    if (!cameraStationTable) return;
    for (StationEntry& entry : *cameraStationTable) {
        entry.symbol->Highlight();
        selectedStations.push_back(entry.station);
    }
}

void LayoutRenderStore::SelectRestriction(RestrictionPlane* plane) {
    VANTREL_ASSERT(restrictionTable);
    for (RestrictionFlag& flag : *restrictionTable)
        if (flag.plane == plane) flag.selected = 1;
}

void LayoutRenderStore::SelectShapeFaces(VOrdCollect* faces) {
    if (faces == nullptr || !worldRender || worldObject == nullptr) return;
    const ThreeDShape* shape = worldObject->GetShape();
    for (VObject* face : *faces) {
        const int index = shape->IndexOfFace(static_cast<PolygonData*>(face));
        // A face that is already highlighted is switched off. Faces that do not belong to the
        // shape give a negative index and are skipped.
        if (index >= 0) worldRender->TogglePolygonHighlight(index);
    }
}

void LayoutRenderStore::DeselectAll() {
    // The faces of the world object are selected one by one: their
    // highlights go too, or a later drag would still move them.
    if (worldRender && worldRender->HasObject()) {
        worldRender->Unhighlight();
        worldRender->UnhighlightPolygons();
    }
    DeselectStations();
    DeselectRestrictions();
    DeleteTargetMarker();
}

// The target marker stays; DeselectAll is the one that also removes it.
void LayoutRenderStore::DeselectStations() {
    if (cameraStationTable)
        for (StationEntry& entry : *cameraStationTable) entry.symbol->Unhighlight();
    selectedStations.clear();
}

void LayoutRenderStore::DeselectRestrictions() {
    if (restrictionTable)
        for (RestrictionFlag& flag : *restrictionTable) flag.selected = 0;
}

// Members come in the order they were selected, not in the layout's order.
VOrdCollect* LayoutRenderStore::GetSelectedStations() const {
    auto* selected = new VOrdCollect;
    for (CameraStation* station : selectedStations) selected->add(station);
    return selected;
}

VOrdCollect* LayoutRenderStore::GetSelectedRestrictions() const {
    auto* selected = new VOrdCollect;
    if (restrictionTable)
        for (const RestrictionFlag& flag : *restrictionTable)
            if (flag.selected == 1) selected->add(flag.plane);
    return selected;
}

Unsigned32Array* LayoutRenderStore::GetSelectedShapeFaces() const {
    // An empty array stands for no world object, so the caller can use and delete the result
    // without a null test.
    if (!worldRender || !worldRender->HasObject()) return new Unsigned32Array;
    return worldRender->HighlightedPolygons();
}

// This goes by the symbols' highlights, not by selectedStations, and so follows the table's order
// of entries when adding.
VSet* LayoutRenderStore::GetSelectedSymbols() const {
    auto* selected = new VSet;
    if (cameraStationTable)
        for (const StationEntry& entry : *cameraStationTable)
            if (entry.symbol->IsSelected()) selected->add(entry.symbol.get());
    return selected;
}

// There is one marker at a time: a new one replaces the marker of the station selected before.
void LayoutRenderStore::SetTargetMarker(CameraStation* station) {
    targetMarker = std::make_unique<CenterPoint>(station->GetTarget(), PositionOf(station));
}

void LayoutRenderStore::DeleteTargetMarker() {
    targetMarker.reset();
}

int LayoutRenderStore::IsTargetMarkerSelected() const {
    return targetMarker && targetMarker->IsSelected() ? 1 : 0;
}

std::int32_t LayoutRenderStore::GetWorldBounds(std::int32_t& x, std::int32_t& y,
                                               std::int32_t& z) const {
    // The outputs are set before the early return, so they are defined even when nothing is drawn.
    x = y = z = 0;
    if (!worldRender || !worldRender->HasObject()) return 0;
    return renderKernelGetObjectBounds(worldRender->GetKernelObject(), &x, &y, &z);
}
