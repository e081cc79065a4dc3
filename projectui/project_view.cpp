/*
 * Moves a project between its file and the view, which owns the open project and its change agent.
 * Opening reads and checks the new project completely before SetProject puts it in place of the
 * old one. Saving commits pending changes, runs the check, writes a temporary file, syncs it,
 * reads its head back and only then renames it over the target. In both directions the title and
 * the project path change only after the last step that can fail. Pruning goes by the number in a
 * backup's name, not by file times.
 */
#include "projectui/project_view.h"

#include "model/camera_layout.h"
#include "model/consistency_check.h"
#include "model/photograph.h"
#include "model/project.h"
#include "model/safe_save.h"
#include "platform/views/v_archiver.h"
#include "platform/win32/current_directory.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/progress_monitor.h"
#include "services/version_exception.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The file name shown in messages.
std::string FileNameOf(const char* path) {
    VPathString p(path ? path : "");
    return p.fileName().str();
}

// Ends the busy state whatever way a scope ends.
class Busy {
  public:
    // The end action is stored before begin runs. A copy would run it twice, hence the deleted
    // copies.
    Busy(std::function<void()> begin, std::function<void()> end) : end_(std::move(end)) { begin(); }
    ~Busy() { end_(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    std::function<void()> end_;
};

// A project file moves in blocks of 64 KiB: in the file's own blocks of
// 1 KiB, a big project costs tens of thousands of system calls each way.
constexpr int kProjectFileBlock = 1 << 16;

// The head of a written project file: the root record is a project of the
// version this program writes.
bool HeadIsProject(const std::string& path) {
    VArchiver archive(path.c_str(), 0);
    if (!archive.open(VArchiver::kRead)) return false;
    char line[51] = {};
    bool ok = archive.getLine(line, 50) > 0 && line[0] == 'B' &&
              std::strcmp(line + 1, "cProject") == 0 && archive.getc() == 'o';
    double version = 0.0;
    // Exact equality: the file was written moments ago by this program, so an older version is a
    // failure too.
    ok = ok && archive.getDouble(version) && version == Project::kVersion;
    archive.close();
    return ok;
}

}  // namespace

ProjectView::ProjectView() : changeAgent(new ChangeAgent()) {}

// CloseProject comes first because it still uses the change agent. Called from a destructor, it is
// this class's version, not an override.
ProjectView::~ProjectView() {
    CloseProject();
    delete changeAgent;
}

void ProjectView::SetProject(Project* project) {
    // Setting the same project again must stop here: CloseProject would delete the very object
    // about to be stored.
    if (project == openProject) return;
    CloseProject();
    openProject = project;
    if (openProject) openProject->SetChangeAgent(changeAgent);
}

void ProjectView::ReportPhotoDirectory(Photograph* photo) {
    if (!photo) return;
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string photoFolder = VPathString(photo->GetFileName().str()).directory().str();
    // workingPath holds the last path OpenProject tried, which need not be that of the open
    // project.
    ShowStringMessage(ids::kPhotoDirectoryReport, upper(photoFolder).c_str(),
                      upper(workingPath.directory().str()).c_str());
}

void ProjectView::CloseProject() {
    if (!openProject) return;
    Project* closing = openProject;
    // Cleared before the teardown, so code reached from the steps below finds no open project.
    openProject = nullptr;
    // Pending records name the project's objects: they go first.
    changeAgent->Commit();
    closing->SetChangeAgent(nullptr);
    delete closing;
    changeAgent->ClearModified();
    // The processing graph was drawn for the project that has gone.
    ProgressMonitor::Global().CloseBarGraph();
}

int ProjectView::OpenProject(const char* path, int report) {
    const std::string file = FileNameOf(path);
    auto fail404 = [&]() {
        if (report) ShowStringMessage(404, file.c_str(), "ZVR");
        return 0;
    };
    Busy busy([this] { BeginBusy(); }, [this] { EndBusy(); });
    // Both the working path and the current directory move even when the open then fails; the
    // check's log follows the current directory.
    workingPath = VPathString(path ? path : "");
    win32::setCurrentDirectoryOf(path ? path : "");

    std::unique_ptr<Project> project;
    try {
        auto archive = std::make_unique<VArchiver>(path ? path : "", 0);
        archive->setReportErrors(false);
        archive->setText(true);
        archive->setTopClass(&ProjectCls);
        if (!path || !archive->open(VArchiver::kRead)) return fail404();
        archive->stream().setBufferSize(kProjectFileBlock);
        // Held as a plain VObject until its class is known: a root object of another class is
        // freed again and gives 404.
        std::unique_ptr<VObject> object(archive->getObject());
        archive->close();
        if (!object || !object->isA(ProjectCls)) return fail404();
        project.reset(static_cast<Project*>(object.release()));
    } catch (const VersionException& e) {
        if (report)
            ShowStringMessage(444, static_cast<double>(e.GetFileVersion()),
                              e.GetClassName().c_str(), static_cast<double>(e.GetCurrentVersion()));
        return 0;
    }

    ConsistencyCheck check(MessageOwner(), project.get());
    if (!check.CheckAndRepair()) return 0;
    // A user can decline the repair of a missing camera layout and still pass the check; such a
    // project is refused here.
    if (!project->GetCameraLayout()) return fail404();

    // The view takes ownership, and the previous project is deleted inside this call. A null path
    // was refused before the read, so path is valid below.
    SetProject(project.release());
    SetTitleFromPath(path);
    projectPath = VPathString(path);
    AddRecentProject(path);
    return 1;
}

int ProjectView::SaveProject(const char* path, int report) {
    if (!openProject || !path) return 0;
    const std::string file = FileNameOf(path);
    changeAgent->Commit();

    ConsistencyCheck check(MessageOwner(), openProject);
    if (!check.CheckAndRepair()) return 0;

    VPathString target(path);
    // Tried before the temporary file is made, so a missing folder gives 619 and leaves nothing
    // behind.
    if (!win32::setCurrentDirectoryOf(path)) {
        if (report) ShowStringMessage(619);
        return 0;
    }
    SafeSave save(path);
    if (!save.Create()) {
        if (report) ShowStringMessage(529, file.c_str());
        return 0;
    }
    // The inner block ends the busy state and destroys the archive before the file is synced and
    // before a 405 box appears.
    bool written = false;
    {
        Busy busy([this] { BeginBusy(); }, [this] { EndBusy(); });
        VArchiver archive(save.TempPath().c_str(), 0);
        archive.setReportErrors(false);
        if (!archive.open(VArchiver::kCreate)) {
            if (report) ShowStringMessage(529, file.c_str());
            return 0;
        }
        archive.stream().setBufferSize(kProjectFileBlock);
        archive.putObject(openProject);
        archive.close();
        // Asked after close, so an error while the last buffered data goes out counts as well.
        written = archive.ok() && !SafeSave::Fails(SafeSave::kWrite);
    }
    // A file that did not reach the disk whole, or does not read back as a
    // project, never replaces the previous one.
    if (!written || !save.Sync()) {
        if (report) ShowStringMessage(405);
        return 0;
    }
    if (SafeSave::Fails(SafeSave::kReadBack) || !HeadIsProject(save.TempPath())) {
        if (report) ShowStringMessage(405);
        return 0;
    }
    if (!save.Commit()) {
        if (report) ShowStringMessage(529, file.c_str());
        return 0;
    }
    // Anything recorded since the first Commit is committed before the flag is cleared. The
    // failure returns above never get here, so unsaved changes stay flagged.
    changeAgent->Commit();
    changeAgent->ClearModified();
    SetTitleFromPath(path);
    projectPath = target;
    return 1;
}

void ProjectView::BackupName(const char* path, VPathString& out) {
    VANTREL_ASSERT(openProject);
    VPathString p(path ? path : "");
    std::string directory = p.directory().str();
    std::string base = p.baseName().str();
    std::string extension = p.extension().str();
    // Each turn draws another number from the project. With bridge_ver1.zvr on disk and 1 drawn,
    // the next turn tries bridge_ver2.zvr.
    do {
        std::string name =
            directory + base + "_ver" + std::to_string(openProject->NextBackupNumber());
        if (!extension.empty()) name += "." + extension;
        out = VPathString(name);
    } while (out.exists());
}

void ProjectView::PruneBackups(const char* path, int keep) {
    namespace fs = std::filesystem;
    VPathString p(path ? path : "");
    std::string directory = p.directory().str();
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string prefix = lower(p.baseName().str() + "_ver");
    std::vector<std::pair<long, fs::path>> backups;
    std::error_code error;
    // With the error_code form, a folder that cannot be opened gives an empty range instead of an
    // exception, and nothing is deleted.
    for (const auto& entry : fs::directory_iterator(directory.empty() ? "." : directory, error)) {
        std::string name = entry.path().filename().string();
        std::string low = lower(name);
        if (low.size() < 4 || low.compare(low.size() - 4, 4, ".zvr") != 0) continue;
        if (low.compare(0, prefix.size(), prefix) != 0) continue;
        // The number is the digits after "_ver", up to the extension.
        std::string digits = name.substr(prefix.size(), name.size() - 4 - prefix.size());
        // Nine digits keep stol in range even where long has 32 bits: 999999999 is below
        // 2147483647.
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](unsigned char c) { return std::isdigit(c); }))
            continue;
        backups.emplace_back(std::stol(digits), entry.path());
    }
    std::sort(backups.begin(), backups.end());
    // backups.size() - i is the number still kept. With six backups and keep 3, the turns see 6, 5
    // and 4 and remove the three lowest, then 3 > 3 stops the loop. The second condition ends it
    // when keep is negative.
    for (std::size_t i = 0; static_cast<int>(backups.size() - i) > keep && i < backups.size(); ++i)
        fs::remove(backups[i].second, error);
}
