/*
 * Answers the text requests of a remote conversation about the open project. A line passes through
 * Execute, which splits it into tokens, and ExecuteCommand, which picks the handler by the first
 * one; the answer is text that starts with 1 on success and is 0 on refusal. Opening and saving go
 * through the host, the other requests to the project itself. The walks over points and cylinders
 * keep state between requests: a list of ids gathered at the first request, a place in it, and the
 * iteration type that chose its source. That state belongs to one project, so it is dropped
 * whenever the project changes.
 */
#include "conversation/dde_manager.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "conversation/conversation_host.h"
#include "conversation/conversation_selection.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "fitting/cylinder.h"
#include "model/camera.h"
#include "model/fiducial.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/units.h"

namespace fs = std::filesystem;

namespace {

// Used on command names, file extensions and fiducial names, so all three compare without regard
// to case. The cast to unsigned char is needed because toupper is undefined for the negative
// values a plain char can hold.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The whole token must be a decimal number in range.
bool ParseLong(const std::string& token, long& out) {
    if (token.empty()) return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(token.c_str(), &end, 10);
    // The end pointer shows where parsing stopped: for "12a" it rests on the a, so the token is
    // refused whole instead of being read as 12.
    if (errno == ERANGE || end != token.c_str() + token.size()) return false;
    out = value;
    return true;
}

bool ParseInt(const std::string& token, int& out) {
    long value = 0;
    // Where long has 64 bits, ParseLong lets through values that the cast below would change. On
    // failure out keeps its value.
    if (!ParseLong(token, value) || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// The whole token must be a finite number.
bool ParseDouble(const std::string& token, double& out) {
    if (token.empty()) return false;
    char* end = nullptr;
    double value = std::strtod(token.c_str(), &end);
    // strtod also takes "inf" and "nan" and gives infinity for "1e999", all read to the end of the
    // token, so the finite test is what refuses them.
    if (end != token.c_str() + token.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Project archives begin with the record of their top class.
bool IsProjectArchive(const fs::path& path) {
    // The file is read in binary mode so that the carriage return is compared as stored. A file
    // shorter than these 11 bytes fails the read and is no archive.
    static const std::string header = "BcProject\r\n";
    std::ifstream in(path, std::ios::binary);
    std::string start(header.size(), '\0');
    if (!in.read(start.data(), static_cast<std::streamsize>(start.size()))) return false;
    return start == header;
}

bool HasProjectExtension(const fs::path& path) {
    return Upper(path.extension().string()) == ".ZVR";
}

std::string Format(const char* format, auto... values) {
    char text[512];
    int n = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length the whole text would have had, so a longer reply is cut to 511
    // characters instead of being read past the buffer. One coordinate near 1e300 already takes
    // over 300 characters with %f.
    return n < 0 ? std::string("0") : std::string(text, std::min<std::size_t>(n, sizeof text - 1));
}

Photograph* FindPhotograph(Project* project, int number) {
    if (number <= 0) return nullptr;
    for (VObject* member : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = dynamic_cast<Photograph*>(member);
        if (photo && photo->GetNumber() == number) return photo;
    }
    return nullptr;
}

}  // namespace

// The host is not deleted by the destructor. It may be null: opening and saving are then refused
// and walks over the selection are empty.
DDEManager::DDEManager(ConversationHost* appView) : appView(appView) {}

DDEManager::~DDEManager() {
    ResetIterators();
}

// The ids held by the walks mean nothing in another project, so they go with the old one. The
// iteration type stays as it was set.
void DDEManager::SetProject(Project* newProject) {
    project = newProject;
    ResetIterators();
}

void DDEManager::ClearProject() {
    project = nullptr;
    ResetIterators();
}

// Fresh iterations count as not started, so the next request gathers its ids anew. This differs
// from RESETLISTS, which goes back to the start of the ids already gathered.
void DDEManager::ResetIterators() {
    pointIterator = Iteration();
    cylinderIterator = Iteration();
    pointHint = 0;
}

std::vector<std::string> DDEManager::Tokenize(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t end = line.find_last_not_of(' ');
    // An empty line or one of blanks alone gives no tokens, which Execute reports as not accepted.
    if (end == std::string::npos) return tokens;
    ++end;
    std::size_t at = 0;
    while (at < end) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        // A quoted argument runs to the quote that ends the line.
        if (!tokens.empty() && line[at] == '"' && end - at >= 2 && line[end - 1] == '"') {
            // The quotes are dropped and blanks between them kept, so a path with blanks stays one
            // token: OPENPROJECT "my job.zvr" gives two tokens. A pair of quotes with nothing
            // between gives an empty token. A lone quote at the end of the line is taken as an
            // ordinary token, since it cannot both open and close.
            tokens.push_back(line.substr(at + 1, end - at - 2));
            break;
        }
        std::size_t blank = line.find(' ', at);
        if (blank == std::string::npos || blank > end) blank = end;
        tokens.push_back(line.substr(at, blank - at));
        at = blank;
    }
    return tokens;
}

DdeReply DDEManager::Execute(const std::string& line) {
    DdeReply reply;
    const std::vector<std::string> tokens = Tokenize(line);
    if (tokens.empty()) return reply;
    // Accepted means that the line held a command, not that it succeeded: failures and unknown
    // names are told in the data. The item repeats the command as it was typed.
    reply.accepted = true;
    reply.item = tokens[0];
    reply.data = ExecuteCommand(tokens);
    return reply;
}

std::string DDEManager::ExecuteCommand(const std::vector<std::string>& tokens) {
    const std::string command = Upper(tokens[0]);
    if (command == "OPENPROJECT") return OpenProjectCommand(tokens);
    if (command == "SAVEPROJECT") return SaveProjectCommand(tokens);
    static const char* const kProjectCommands[] = {"GETNEXTPOINTID",   "GETNUM3DPOINTS",
                                                   "GETPOINT",         "GETCYLINDER",
                                                   "RESETLISTS",       "GETNEXTPOINT",
                                                   "GETNEXTCYLINDER",  "GETUNITS",
                                                   "SETITERATIONTYPE", "MP",
                                                   "GETPHOTOLIST",     "MFP"};
    bool known = false;
    for (const char* name : kProjectCommands) known = known || command == name;
    // Names are checked before the project, so an unknown command gets this answer whether or not
    // a project is open, and a known one without a project gets 0. The handlers below rely on that
    // and use the project without a test of their own.
    if (!known) return "Illegal request";
    if (!project) return "0";
    if (command == "GETNEXTPOINTID")
        return Format("%c %ld", '1', static_cast<long>(project->NextPointId()));
    if (command == "GETNUM3DPOINTS")
        return Format("%c %d", '1', project->GetObjectPoints()->count());
    if (command == "GETPOINT") return GetPoint(tokens);
    if (command == "GETCYLINDER") return GetCylinder(tokens);
    // Rewinds both walks over the ids they already hold. Points added or selected since the ids
    // were gathered do not appear.
    if (command == "RESETLISTS") {
        pointIterator.next = 0;
        cylinderIterator.next = 0;
        pointHint = 0;
        return "1";
    }
    if (command == "GETNEXTPOINT") return GetNextPoint();
    if (command == "GETNEXTCYLINDER") return GetNextCylinder();
    if (command == "GETUNITS") return GetUnits();
    if (command == "SETITERATIONTYPE") return SetIterationType(tokens);
    if (command == "MP") return MarkPoint(tokens);
    if (command == "GETPHOTOLIST") return GetPhotoList();
    // MFP has no test of its own and is what remains here. A name added to the list above without
    // a branch would end up marking a fiducial.
    return MarkFiducial(tokens);
}

// Only an existing project archive is opened, and only when nothing would be
// lost or interrupted: the open project is unmodified and no long operation
// or modal tool runs.
std::string DDEManager::OpenProjectCommand(const std::vector<std::string>& tokens) {
    if (!appView || tokens.size() != 2) return "0";
    // Whether the project is modified is asked only while one is open.
    if (appView->IsBusy() || (project && appView->IsProjectModified())) return "0";
    std::error_code ec;
    // The path is made absolute and its links and dots resolved first, so the extension and header
    // are checked on the very path that is handed to the host.
    const fs::path path = fs::weakly_canonical(fs::absolute(tokens[1], ec), ec);
    if (ec || !HasProjectExtension(path) || !fs::is_regular_file(path, ec) ||
        !IsProjectArchive(path))
        return "0";
    const bool opened = appView->OpenProjectFile(path.string());
    // Done even when opening failed, because the host closes the open project before it tries the
    // file. Type 0 makes the next walks cover the whole project again.
    ResetIterators();
    iterationType = 0;
    return opened ? "1" : "0";
}

// Writes only project archives, and never over a file that is not one.
std::string DDEManager::SaveProjectCommand(const std::vector<std::string>& tokens) {
    if (!appView || !project || tokens.size() != 2 || appView->IsBusy()) return "0";
    std::error_code ec;
    const fs::path path = fs::weakly_canonical(fs::absolute(tokens[1], ec), ec);
    if (ec || !HasProjectExtension(path)) return "0";
    // A path where nothing exists yet passes; an existing one must be a regular file with the
    // archive header.
    if (fs::exists(path, ec) && (!fs::is_regular_file(path, ec) || !IsProjectArchive(path)))
        return "0";
    return appView->SaveProjectFile(path.string()) ? "1" : "0";
}

// Gives id, processed flag, control flag and x, y, z. The position is held in metres, goes through
// the active transform if there is one, and is turned into the project's units last: 1.5 metres
// reads 1500.000000 in millimetres. A null point or one without a position gives 0.
std::string DDEManager::PointReply(ObjectPoint* point) {
    Point3DRandom position;
    if (!point || !point->GetApproximation(position)) return "0";
    if (BasicAffine* transform = project->GetActiveTransform())
        if (!transform->ConvertPoint(position)) return "0";
    project->GetUnits().RandomPointFromMetres(position);
    return Format("%c %ld %c %c %f %f %f", '1', point->GetId(), point->IsProcessed() ? '1' : '0',
                  point->IsControl() ? '1' : '0', position.x().Value(), position.y().Value(),
                  position.z().Value());
}

// An unsolved cylinder has no axis to give.
std::string DDEManager::CylinderReply(Cylinder* cylinder) {
    VANTREL_ASSERT(cylinder && "cyl");
    if (!cylinder->IsSolved()) return "0";
    const Units units = project->GetUnits();
    Point3DDouble axis[2];
    cylinder->GetAxis(axis);
    BasicAffine* transform = project->GetActiveTransform();
    // Both ends are converted in a local array, in the same order as a point: transform first,
    // then units.
    for (Point3DDouble& end : axis) {
        if (transform && !transform->ConvertPoint(end)) return "0";
        units.PointFromMetres(end);
    }
    return Format("%c %d %f %f %f %f %f %f %f", '1', cylinder->GetId(),
                  units.FromMetres(cylinder->GetRadius()), axis[0].x(), axis[0].y(), axis[0].z(),
                  axis[1].x(), axis[1].y(), axis[1].z());
}

std::string DDEManager::GetPoint(const std::vector<std::string>& tokens) {
    long id = 0;
    // The range is checked before the cast to int, which could otherwise turn 4294967297 into 1
    // and answer with the wrong point.
    if (tokens.size() < 2 || !ParseLong(tokens[1], id) || id < 1 || id > INT32_MAX) return "0";
    return PointReply(project->FindObjectPoint(static_cast<int>(id)));
}

// The comparison is made in long, so a number beyond the range of int simply matches nothing and
// callers need no range check.
Cylinder* DDEManager::FindCylinder(long number) const {
    for (VObject* member : *project->GetFeatures()) {
        auto* cylinder = dynamic_cast<Cylinder*>(member);
        if (cylinder && cylinder->GetId() == number) return cylinder;
    }
    return nullptr;
}

std::string DDEManager::GetCylinder(const std::vector<std::string>& tokens) {
    long number = 0;
    if (tokens.size() < 2 || !ParseLong(tokens[1], number)) return "0";
    Cylinder* cylinder = FindCylinder(number);
    return cylinder ? CylinderReply(cylinder) : "0";
}

// Keeps ids rather than pointers, because points can be deleted between two requests. The walk is
// marked as started before anything is gathered, so an empty list counts as a finished walk and is
// not gathered again at each request.
void DDEManager::StartPointIteration() {
    pointIterator = Iteration();
    pointIterator.started = true;
    pointHint = 0;
    if (iterationType == 0) {
        for (VObject* member : *project->GetObjectPoints())
            if (auto* point = dynamic_cast<ObjectPoint*>(member))
                pointIterator.ids.push_back(point->GetId());
        return;
    }
    ConversationSelection* selection = appView ? appView->GetSelection() : nullptr;
    if (!selection) return;
    // Each id is taken once, in the order of its first appearance in the selection.
    std::unordered_set<long> seen;
    for (ObjectPoint* point : selection->GetSelectedPoints())
        if (point && seen.insert(point->GetId()).second)
            pointIterator.ids.push_back(point->GetId());
}

void DDEManager::StartCylinderIteration() {
    cylinderIterator = Iteration();
    cylinderIterator.started = true;
    if (iterationType == 0) {
        for (VObject* member : *project->GetFeatures())
            if (auto* cylinder = dynamic_cast<Cylinder*>(member))
                cylinderIterator.ids.push_back(cylinder->GetId());
        return;
    }
    ConversationSelection* selection = appView ? appView->GetSelection() : nullptr;
    if (!selection) return;
    std::unordered_set<long> seen;
    // The selection can hold features of other kinds, which the cast leaves out.
    for (Feature* feature : selection->GetAllSelectedFeatures())
        if (auto* cylinder = dynamic_cast<Cylinder*>(feature))
            if (seen.insert(cylinder->GetId()).second)
                cylinderIterator.ids.push_back(cylinder->GetId());
}

// The project's points are walked in their collection's order, so the one
// wanted is nearly always at the hint; a search finds it when points went.
ObjectPoint* DDEManager::FindIteratedPoint(long id) {
    // A selection need not follow the collection's order, so the hint would not help and the point
    // is looked up by its id.
    if (iterationType != 0)
        return id >= 1 && id <= INT32_MAX ? project->FindObjectPoint(static_cast<int>(id))
                                          : nullptr;
    const ChangableCollection* points = project->GetObjectPoints();
    const int count = points->count();
    for (int step = 0; step < count; ++step) {
        // Starts at the hint and wraps around: with 5 points and a hint of 3 the order is 3, 4, 0,
        // 1, 2. The hint may equal the count after the last point was found, which the remainder
        // brings back to 0. With no points the loop does not run, so nothing is divided by zero.
        const int at = static_cast<int>((pointHint + static_cast<std::size_t>(step)) %
                                        static_cast<std::size_t>(count));
        auto* point = dynamic_cast<ObjectPoint*>(points->idAt(at));
        if (point && point->GetId() == id) {
            pointHint = static_cast<std::size_t>(at) + 1;
            return point;
        }
    }
    return nullptr;
}

std::string DDEManager::GetNextPoint() {
    if (!pointIterator.started) StartPointIteration();
    while (pointIterator.next < pointIterator.ids.size()) {
        // The place moves on before the lookup, so a point deleted since the ids were gathered, or
        // one without a position, is passed over once and the loop ends.
        ObjectPoint* point = FindIteratedPoint(pointIterator.ids[pointIterator.next++]);
        Point3DRandom position;
        if (point && point->GetApproximation(position)) return PointReply(point);
    }
    return "0";
}

// Unsolved cylinders are skipped as points without a position are: their 0
// would read as the end of the walk.
std::string DDEManager::GetNextCylinder() {
    if (!cylinderIterator.started) StartCylinderIteration();
    while (cylinderIterator.next < cylinderIterator.ids.size()) {
        Cylinder* cylinder = FindCylinder(cylinderIterator.ids[cylinderIterator.next++]);
        if (cylinder && cylinder->IsSolved()) return CylinderReply(cylinder);
    }
    return "0";
}

std::string DDEManager::GetUnits() {
    VString abbreviation;
    VString fullName;
    project->GetUnits().GetNames(abbreviation, fullName);
    // A unit without an abbreviation is answered as "1 xx", which keeps the reply at two fields.
    return Format("%c %s", '1', abbreviation.isNull() ? "xx" : abbreviation.gs());
}

std::string DDEManager::SetIterationType(const std::vector<std::string>& tokens) {
    int type = 0;
    if (tokens.size() < 2 || !ParseInt(tokens[1], type)) return "0";
    // Ids gathered under the former type are dropped, so even setting the same type again starts
    // new walks. Any whole number is taken; 0 walks the project and every other value the
    // selection.
    ResetIterators();
    iterationType = type;
    return "1";
}

// Without a change agent there is nothing to commit and the marks are made directly.
void DDEManager::Commit() {
    if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
}

// A remote mark is an undoable action of its own: what the user has pending
// is committed first, and the mark is committed at once.
std::string DDEManager::MarkPoint(const std::vector<std::string>& tokens) {
    int number = 0;
    long id = 0;
    double x = 0;
    double y = 0;
    // Everything that can refuse the request is tested before the first commit, so a refused one
    // leaves the user's pending changes as they are.
    if (tokens.size() != 5 || !ParseInt(tokens[1], number) || !ParseLong(tokens[2], id) ||
        !ParseDouble(tokens[3], x) || !ParseDouble(tokens[4], y))
        return "0";
    if (id < 1 || id > INT32_MAX) return "0";
    Photograph* photo = FindPhotograph(project, number);
    if (!photo) return "0";
    ObjectPoint* point = project->FindObjectPoint(static_cast<int>(id));
    // A point has at most one mark on a photograph by this way; a second request for the same pair
    // is refused and does not move the mark.
    if (point && point->GetMarkOn(photo)) return "0";
    ChangeAgent* agent = project->GetChangeAgent();
    Commit();
    if (!point) {
        // The point gets the id the request names, not the project's next one. It is created
        // between the two commits together with its mark, so both belong to the same action.
        point = new ObjectPoint(project->GetObjectPoints(), id, agent);
        project->GetObjectPoints()->add(point);
        // Later new points must not take this id again.
        if (project->GetLastPointId() < id) project->SetLastPointId(static_cast<int>(id));
    }
    auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), agent,
                                 MarkedPoint::NormalMark);
    mark->SetObjectPoint(point);
    photo->AddMarkedPoint(mark);
    Commit();
    return "1";
}

// The numbers follow the 1, as in "1 1 2 3" for three photographs. The reply is built as a string
// because its length grows with the project, while Format cuts at a fixed size.
std::string DDEManager::GetPhotoList() {
    std::string reply = "1";
    int photos = 0;
    for (VObject* member : *project->GetPhotoCollection()->GetPhotographs())
        if (auto* photo = dynamic_cast<Photograph*>(member)) {
            reply += " " + std::to_string(photo->GetNumber());
            ++photos;
        }
    return photos ? reply : "0";
}

std::string DDEManager::MarkFiducial(const std::vector<std::string>& tokens) {
    int number = 0;
    double x = 0;
    double y = 0;
    if (tokens.size() != 5 || !ParseInt(tokens[1], number) || !ParseDouble(tokens[3], x) ||
        !ParseDouble(tokens[4], y))
        return "0";
    const std::string name = Upper(tokens[2]);
    Photograph* photo = FindPhotograph(project, number);
    Camera* camera = photo ? photo->GetCamera() : nullptr;
    // Fiducials belong to the camera, so a photograph without one, or whose camera has none,
    // cannot take the mark.
    if (!camera || !camera->HasFiducials() || !camera->GetFiducials()) return "0";
    for (VObject* member : *camera->GetFiducials()) {
        auto* fiducial = dynamic_cast<Fiducial*>(member);
        // The first fiducial whose name matches decides: "top" finds "Top", and if that one is
        // already marked the request is refused without looking further.
        if (!fiducial || Upper(fiducial->GetName().str()) != name) continue;
        if (photo->IsFiducialMarked(fiducial)) return "0";
        // As for point marks, pending work is committed first so that the fiducial mark stands as
        // an action of its own. The second commit runs even when no mark was made.
        Commit();
        const bool made = photo->AddFiducialMark(Point2DDouble(x, y), fiducial) != nullptr;
        Commit();
        return made ? "1" : "0";
    }
    return "0";
}
