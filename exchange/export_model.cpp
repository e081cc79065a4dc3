#include "exchange/export_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "exchange/dxf_file_writer.h"
#include "exchange/export_3d.h"
#include "exchange/export_file_set.h"
#include "exchange/export_write.h"
#include "exchange/g3d_3ds_writer.h"
#include "exchange/g3d_obj_writer.h"
#include "exchange/g3d_raw_writer.h"
#include "exchange/g3d_vrml2_writer.h"
#include "exchange/g3d_vrml_writer.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/text_file_writer.h"
#include "services/units.h"
#include "viewer3d/x_scene_maker.h"
#include "windows/ext_file_selector.h"

namespace {

constexpr int kWeakModel = 358;
constexpr int kChooseTitle = 347;
constexpr int kAppTitle = 329;
constexpr int kTextureFailed = 1065;
constexpr int kIsPhotograph = 1066;
constexpr int kNothingWritten = 1067;
constexpr int kCannotHold = 1068;
constexpr int kNothingChosen = 1069;
constexpr int kKindNames = 1070;  // points, lines, solid cylinders
constexpr int kAnd = 1073;

// Tells that the export would be empty, and why: the kinds of entities the
// format could not hold, or nothing chosen at all.
void ShowNothingWritten(int type, int leftOut) {
    std::string why;
    if (leftOut == 0) {
        why = win32::loadString(kNothingChosen);
    } else {
        std::string kinds;
        for (int k = 0; k < 3; ++k)
            if (leftOut & (1 << k)) {
                if (!kinds.empty()) kinds += win32::loadString(kAnd);
                kinds += win32::loadString(kKindNames + k);
            }
        why = TextFileWriter::Format(win32::loadString(kCannotHold).c_str(), kinds.c_str());
    }
    ShowStringMessage(kNothingWritten, Export3D::ExtensionOf(type).c_str(), why.c_str());
}

// No export writes the file of one of the project's photographs.
void ProtectPhotographs(Project* project, ExportFileSet& files) {
    for (VObject* o : *project->GetPhotoCollection()->GetPhotographs())
        if (o) files.Protect(static_cast<Photograph*>(o)->GetFileName().str());
}

bool IsPhotographFile(Project* project, const std::string& path) {
    ExportFileSet photographs;
    ProtectPhotographs(project, photographs);
    return photographs.IsProtected(path);
}

std::unique_ptr<G3DFileWriter> MakeWriter(Project* project, int type, const std::string& path,
                                          Export3D& dialog) {
    int points, lines, faces, pointIds, surfaceDraw, cylinders;
    dialog.GetEntityOptions(points, lines, faces, pointIds, surfaceDraw, cylinders);
    int centre, tess, full, decimals, edges, mesh, order, plane, exportType, code, perspective;
    double quality = 0.0;
    dialog.GetFormatOptions(centre, tess, full, decimals, edges, mesh, order, plane, quality,
                            exportType, code, perspective);
    const int textured = faces && quality != 0.0;
    const int withTess = cylinders && tess;
    const int withCentre = cylinders && centre;
    const int withFull = cylinders && full;
    // Every writer takes the same choices; RAW adds its decimals.
    const auto make = [&](auto writer, auto... extra) -> std::unique_ptr<G3DFileWriter> {
        return std::make_unique<typename decltype(writer)::type>(
            project, 1, quality, path, points, lines, faces, withTess, withCentre, withFull,
            surfaceDraw, textured, perspective, code, extra...);
    };
    switch (type) {
        case Export3D::kStudio:
            return make(std::type_identity<G3D3DSWriter>());
        case Export3D::kVrml1:
            return make(std::type_identity<G3DVrmlWriter>());
        case Export3D::kVrml2:
            return make(std::type_identity<G3DVrml2Writer>());
        case Export3D::kWavefront:
            return make(std::type_identity<G3DOBJWriter>());
        case Export3D::kRaw:
            return make(std::type_identity<G3DRAWWriter>(), decimals);
        default:
            return nullptr;
    }
}

// A DirectX mesh file comes from the scene the 3D viewer builds, made with
// the export's own scene maker, in project units through the active
// scale/rotation. It is written beside the target and put in place only
// when it is complete.
// A texture image that may not be written (a photograph has its name)
// leaves its faces untextured and is named in failed.
void WriteDirectX(Project* project, const std::string& target, Export3D& dialog,
                  std::vector<std::string>& failed) {
    int points, lines, faces, pointIds, surfaceDraw, cylinders;
    dialog.GetEntityOptions(points, lines, faces, pointIds, surfaceDraw, cylinders);
    int centre, tess, full, decimals, edges, mesh, order, plane, exportType, code, perspective;
    double quality = 0.0;
    dialog.GetFormatOptions(centre, tess, full, decimals, edges, mesh, order, plane, quality,
                            exportType, code, perspective);
    XSceneMaker maker(project);
    maker.export_ = 1;
    maker.exportPath = target;
    maker.useAffine = 1;
    maker.showPoints = points;
    maker.showLines = lines;
    maker.showSurfaces = faces;
    maker.showCurves = surfaceDraw;
    maker.showCylinders = cylinders;
    maker.cylindersAsLines = cylinders && centre;
    maker.textureQuality = std::clamp(quality, 0.0, 2.0);
    maker.showTextures = faces && maker.textureQuality != 0.0;
    // The texture images go beside the file and, like it, are put in place
    // only when the whole export has succeeded; no photograph is replaced.
    ExportFileSet files;
    ProtectPhotographs(project, files);
    maker.exportFileFor = [&files, &failed](const std::string& path) {
        if (!files.IsProtected(path)) return files.Create(path);
        failed.push_back(G3DFileWriter::FileNamePart(path));
        return std::string();
    };
    const std::string temp = files.Create(target);
    maker.SaveDirectX(temp);
    files.CommitAll();
}

// A DXF export; its failures leave no file.
void ExportDxf(Project* project, Export3D& dialog, const std::string& target) {
    VWaitCursor wait;
    ExportWrite(target, [&] {
        DXFFileWriter writer(*project, target, dialog);
        if (!writer.Write()) ShowStringMessage(kWeakModel);
    });
}

}  // namespace

void ExportModel(Project* project, Export3D& dialog, VWindow* parent, const std::string& folder,
                 const std::function<void()>& locateMissingPhotos) {
    VANTREL_ASSERT(project);
    try {
        int processed = 0, approximated = 0;
        {
            VWaitCursor wait;
            project->CountSolvedPoints(processed, approximated);
        }
        VString abbreviation, fullName;
        project->GetUnits().GetNames(abbreviation, fullName);
        dialog.SetPointCounts(processed, approximated, abbreviation.gs());
        dialog.Run();
        if (dialog.WasCancelled()) return;
        if (locateMissingPhotos) locateMissingPhotos();

        int centre, tess, full, decimals, edges, mesh, order, plane, type, code, perspective;
        double quality = 0.0;
        dialog.GetFormatOptions(centre, tess, full, decimals, edges, mesh, order, plane, quality,
                                type, code, perspective);
        const std::string extension = Export3D::ExtensionOf(type);
        const std::string title =
            TextFileWriter::Format(win32::loadString(kChooseTitle).c_str(), extension.c_str());
        // Linux names are case-sensitive and their extensions lower case: the
        // chooser filters with, and adds to a bare name, the extension in
        // lower case (site.dxf, not site.DXF).
        std::string suffix = extension;
        for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string proposed = "*." + suffix;
        if (!folder.empty()) proposed = (std::filesystem::path(folder) / proposed).string();
        VString path(proposed);
        if (!chooseFileName(1, path, title.c_str(), parent, suffix.c_str(),
                            win32::loadString(kAppTitle).c_str(), ""))
            return;
        const std::string target = path.str();
        const std::string name = G3DFileWriter::FileNamePart(target);
        if (IsPhotographFile(project, target)) {
            ShowStringMessage(kIsPhotograph, name.c_str());
            return;
        }
        if (type == Export3D::kDirectX) {
            std::vector<std::string> failed;
            if (!ExportWrite(target, [&] { WriteDirectX(project, target, dialog, failed); }))
                return;
            if (!ExportReadsBack(target))
                ShowStringMessage(ids::kNoSpace);
            else if (!failed.empty())
                ShowStringMessage(kTextureFailed, failed.front().c_str());
            return;
        }
        if (type == Export3D::kDxf3D || type == Export3D::kDxf2D) {
            ExportDxf(project, dialog, target);
            return;
        }
        std::unique_ptr<G3DFileWriter> writer = MakeWriter(project, type, target, dialog);
        VANTREL_ASSERT(writer);  // the dialog offers OK only for these types

        if (!ExportWrite(target, [&] { writer->Write(); })) return;
        if (writer->IsEmpty()) {
            ShowNothingWritten(type, writer->LeftOutKinds());
            return;
        }
        if (!ExportReadsBack(target)) {
            for (const std::string& file : writer->WrittenFiles()) std::remove(file.c_str());
            ShowStringMessage(ids::kNoSpace);
            return;
        }
        if (!writer->FailedTextures().empty())
            ShowStringMessage(kTextureFailed, writer->FailedTextures().front().c_str());
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
