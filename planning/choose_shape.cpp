/*
 * Lets the user pick a shape file and one of its orientations and makes a world object from them.
 * The constructor fills both tile groups and runs the dialog; FillLists takes the files from
 * ListedShapes, and ShowOrientations rebuilds the second group when a shape tile is clicked. Ok
 * reads the selected tiles and hands the new object over through result. The changed flag lets Ok
 * keep the caller's object if nothing new was picked.
 */
#include "planning/choose_shape.h"

#include <algorithm>
#include <cstdio>

#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "planning/edit_world_object.h"
#include "planning/thumb_nail_view.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_path_string.h"
#include "platform/win32/current_directory.h"
#include "resources/resource_ids.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "windows/thumb_group.h"

VANTREL_DEFINE_CLASS(ChooseShape, OruDialog)

namespace {
constexpr int kTileWidth = 93;
constexpr int kTileHeight = 53;

// Gives an empty string when world, shape or name is null; FillLists matches no tile against that.
std::string NameOfShape(const EditWorldObject* world) {
    // The shape of a world object bears the name of the file it was read from.
    const ThreeDShape* shape = world ? world->GetShape() : nullptr;
    return shape && shape->GetName() ? shape->GetName()->str() : std::string();
}
}  // namespace

ChooseShape::ChooseShape() = default;

ChooseShape::ChooseShape(VWindow* parent, EditWorldObject** caller, int replaceOld)
    : OruDialog("ChooseShape", parent), replace(replaceOld), result(caller) {
    okButton = std::make_unique<VButton>(ids::kShapeOk, this);
    cancelButton = std::make_unique<VButton>(ids::kShapeCancel, this);
    helpButton = std::make_unique<VButton>(ids::kShapeHelp, this);
    shapeText = std::make_unique<VTextBox>(1, this);
    orientationText = std::make_unique<VTextBox>(2, this);
    VNotifier::instance()->beginWait();
    FillLists();
    VNotifier::instance()->endWait();
    okButton->uponClick(this, &ChooseShape::Ok);
    cancelButton->uponClick(this, &ChooseShape::Cancel);
    helpButton->uponClick(this, &ChooseShape::Help);
    // F1 opens the topic of the Help button.
    setHelpContext(ids::kHelpSampleShape);
    ApplyBackground();
    SetShades(201, 1);
    runModal();
}

ChooseShape::~ChooseShape() = default;

std::vector<std::string> ChooseShape::ListedShapes() {
    Preferences& settings = Preferences::Global();
    const int count = std::min(settings.GetInt("NumShapes", 1, "General"), kMostListedShapes);
    // Names are taken from the shape folder, [General] path, else the
    // current directory; the working directory itself is left alone, so a
    // shape file that cannot be read leaves it as it was.
    const VString path = settings.GetString("path", "", "General");
    const std::string folder = path.empty() ? win32::currentDirectory() : path.str();
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Shape%d", i);
        const VString name = settings.GetString(key, "", "General");
        // Gaps are allowed: if Shape1 and Shape3 are set and the count is 3, Shape3 can come
        // second in the list, so an index isn't the key's number.
        if (name.empty()) continue;
        // A name starting with a slash is taken as it is; cube.plg in the folder /shapes becomes
        // /shapes/cube.plg. Files that don't exist are left out.
        const std::string path = name.str()[0] == '/' ? name.str() : folder + "/" + name.str();
        if (VPathString(path.c_str()).exists()) names.push_back(path);
    }
    return names;
}

void ChooseShape::FillLists() {
    const std::vector<std::string> names = ListedShapes();
    int x = 0, y = 0, w = 0, h = 0;
    GetItemRect(ids::kShapeFrame, x, y, w, h);
    shapeGroup = new ThumbGroup(VFrame(x, y, w, h), this);
    PlaceInItem(ids::kShapeFrame, shapeGroup);
    int match = -1;
    const std::string current = result && *result ? NameOfShape(*result) : std::string();
    VOrdCollect tiles;
    for (std::size_t i = 0; i < names.size(); ++i) {
        tiles.add(new ThumbNailView(VFrame(0, 0, kTileWidth, kTileHeight), shapeGroup,
                                    VString(names[i].c_str())));
        // Compares whole paths, so the shape must have been read under the same spelling. The
        // first match wins; without one the first tile is selected below.
        if (match < 0 && !current.empty() && current == names[i]) match = static_cast<int>(i);
    }
    shapeGroup->SetThumbnails(&tiles);
    if (!names.empty()) {
        shapeGroup->SelectAt(match >= 0 ? match : 0);
        ShowOrientations(names[match >= 0 ? match : 0]);
        // Fetched after ShowOrientations, which replaces the group. This variable holds the
        // orientation tiles and hides the shape tiles of the same name.
        VOrdCollect* tiles = orientationGroup ? orientationGroup->GetThumbnails() : nullptr;
        if (result && *result) {
            const Point3DDouble& angles = (*result)->GetAngles();
            if (tiles && tiles->count() > 1)
                for (int i = 0; i < tiles->count(); ++i) {
                    double ax = 0, ay = 0, az = 0;
                    static_cast<ThumbNailView*>(tiles->idAt(i))->GetAngles(ax, ay, az);
                    // All three angles are compared exactly; if no tile matches, this loop selects
                    // none.
                    if (ax == angles.x() && ay == angles.y() && az == angles.z()) {
                        orientationGroup->SelectAt(i);
                        break;
                    }
                }
        } else if (tiles && tiles->count() > 0) {
            orientationGroup->SelectAt(0);
        }
    }
    // Set after the initial SelectAt, so that selection can't reach ShapeClicked and set changed.
    shapeGroup->SetClickCallback(this, &ChooseShape::ShapeClicked);
}

// Reads the file into a temporary object for its angles and makes one tile per angle triple. The
// group itself is deleted and made anew, so a pointer to the old orientationGroup mustn't be kept
// across this call.
void ChooseShape::ShowOrientations(const std::string& fileName) {
    // The editable kind reads a PLG file's orientations itself.
    EditWorldObject world(fileName.c_str(), nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    GetItemRect(ids::kShapeDirectionsFrame, x, y, w, h);
    delete orientationGroup;
    orientationGroup = new ThumbGroup(VFrame(x, y, w, h), this);
    PlaceInItem(ids::kShapeDirectionsFrame, orientationGroup);
    VOrdCollect tiles;
    if (VOrdCollect* angles = static_cast<WorldObject&>(world).GetExtraPoints())
        for (VObject* o : *angles) {
            const auto* a = static_cast<Point3DDouble*>(o);
            tiles.add(new ThumbNailView(VFrame(0, 0, kTileWidth, kTileHeight), orientationGroup,
                                        VString(fileName.c_str()), a->x(), a->y(), a->z()));
        }
    orientationGroup->SetThumbnails(&tiles);
    orientationGroup->invalidate();
    orientationGroup->SetClickCallback(this, &ChooseShape::OrientationClicked);
}

// A clicked shape starts with its first orientation selected, if it has any. The wait is ended on
// the low-memory path too, before the message appears.
void ChooseShape::ShapeClicked(HighlightButton* tile) {
    try {
        VNotifier::instance()->beginWait();
        ShowOrientations(static_cast<ThumbNailView*>(tile)->GetFileName().str());
        if (orientationGroup->GetThumbnails() && orientationGroup->GetThumbnails()->count() > 0)
            orientationGroup->SelectAt(0);
        orientationGroup->invalidate();
        changed = 1;
        VNotifier::instance()->endWait();
    } catch (const CMemoryException&) {
        VNotifier::instance()->endWait();
        ShowLowMemory();
    }
}

void ChooseShape::Ok() {
    // Nothing new was picked and the caller has an object: it stays as it is and counts as
    // confirmed.
    if (!changed && result && *result) {
        cancelled = 0;
        stop();
        return;
    }
    auto* shape =
        shapeGroup ? static_cast<ThumbNailView*>(shapeGroup->GetFirstSelected()) : nullptr;
    // Without a listed shape there is nothing to make.
    if (!shape) return;
    // The angles stay 0 when no orientation is selected.
    double ax = 0, ay = 0, az = 0;
    if (auto* o = orientationGroup
                      ? static_cast<ThumbNailView*>(orientationGroup->GetFirstSelected())
                      : nullptr)
        o->GetAngles(ax, ay, az);
    try {
        Extents box;
        // Two opposite corners span a box of edge 1 centred on the origin.
        box.Add(Point3DDouble(-0.5, -0.5, -0.5));
        box.Add(Point3DDouble(0.5, 0.5, 0.5));
        // Made before the old object is deleted, so an exception from the constructor leaves the
        // caller's object in place.
        auto* made = new EditWorldObject(shape->GetFileName().c_str(), nullptr,
                                         Point3DDouble(ax, ay, az), box);
        // Without replace the old object isn't deleted here and its pointer is merely overwritten,
        // so the caller must have another way to reach it.
        if (replace && result && *result) {
            delete *result;
            *result = nullptr;
        }
        if (result)
            *result = made;
        else
            delete made;
        changed = 0;
        cancelled = 0;
        stop();
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
    } catch (const MathException& e) {
        ShowMathError(e.GetKind());
    }
}

// The caller's object isn't touched; closing the window takes this path as well.
void ChooseShape::Cancel() {
    cancelled = 1;
    stop();
}

int ChooseShape::close() {
    Cancel();
    return 1;
}

void ChooseShape::Help() {
    ShowHelpKey(ids::kHelpSampleShape);
}
