/*
 * Displays audit figures in a fixed set of text boxes kept in a map by control id. Each setter
 * knows the first id of its row and writes through Number and Grade, which turn values into words
 * and end in Text. The setters work before the dialog is ever run, so the owner can fill it during
 * the audit and open it later.
 */
#include "projectui/auditdlg.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(Auditdlg, OruDialog)

namespace {
constexpr int kTitle = 401;
constexpr int kHelpKey = 382;
constexpr int kNotAvailable = 439;
constexpr int kMaybe = 761;
// A setter can only reach an id listed here, because Text drops the others without a word. A row
// of four takes consecutive ids; the totals 302 and 303 stand outside the runs they belong to.
constexpr int kValueIds[] = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60,  61, 62, 87, 88,
                             89, 90, 63, 64, 65, 66, 67, 68, 69, 70,  71, 72, 73, 74,
                             75, 76, 77, 78, 79, 80, 81, 82, 83, 302, 84, 85, 86, 303};
}  // namespace

Auditdlg::Auditdlg() = default;

Auditdlg::Auditdlg(VWindow* parent) : OruDialog("NewAudit", parent) {
    for (int id : kValueIds) texts[id] = std::make_unique<VTextBox>(id, this);
    closeButton = std::make_unique<VButton>(104, this);
    helpButton = std::make_unique<VButton>(103, this);
    closeButton->uponClick([this] { stop(); });
    helpButton->uponClick([this] { ShowHelpKey(kHelpKey); });
    setHelpContext(kHelpKey);
    setTitle(win32::loadString(kTitle));
    // The rows that AuditSummary holds back in single-photograph mode; they need a text of their
    // own because no setter will write them.
    for (int id = 63; id <= 80; ++id) Text(id, win32::loadString(kNotAvailable));
    ApplyBackground();
    SetShades(201, 4);
}

Auditdlg::~Auditdlg() = default;

void Auditdlg::Run() {
    runModal();
}

int Auditdlg::close() {
    stop();
    return 1;
}

// An unknown id gives an empty string, the same as a box with no text.
std::string Auditdlg::ItemText(int id) const {
    auto found = texts.find(id);
    return found == texts.end() ? std::string() : found->second->getText();
}

// Looks the id up with find, since operator[] would insert a null box for an unknown id and
// setText would then go through it.
void Auditdlg::Text(int id, const std::string& text) {
    auto found = texts.find(id);
    if (found != texts.end()) found->second->setText(text);
}

// A negative value means there is no figure: -1 reads "n/a", while 0 is a real count and reads
// "0".
void Auditdlg::Number(int id, int value) {
    Text(id, value < 0 ? win32::loadString(kNotAvailable) : std::to_string(value));
}

// Grades run from 0 (no) over 1 (maybe) to 2 (yes); anything else, such as -1, reads "n/a".
void Auditdlg::Grade(int id, int grade) {
    const int word = grade == 0   ? ids::kNo
                     : grade == 1 ? kMaybe
                     : grade == 2 ? ids::kYes
                                  : kNotAvailable;
    Text(id, win32::loadString(word));
}

// Fills four consecutive ids: Row(55, 12, 30, 20, 2) writes 12 to 55, 30 to 56, 20 to 57 and "yes"
// to 58.
void Auditdlg::Row(int first, int min, int max, int avg, int grade) {
    Number(first, min);
    Number(first + 1, max);
    Number(first + 2, avg);
    Grade(first + 3, grade);
}

void Auditdlg::CheckConnectivity(VOrdCollect* photos) {
    // The list belongs to this method once passed in. Nothing of it is displayed, so it is freed
    // at once; null is fine.
    delete photos;
}

void Auditdlg::SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) {
    Number(51, numPoints);
    Grade(52, pointsGrade);
    Number(53, numPhotos);
    Grade(54, photosGrade);
}

void Auditdlg::SetPointsPerImage(int min, int max, int avg, int grade) {
    Row(55, min, max, avg, grade);
}
void Auditdlg::SetCoverage(int min, int max, int avg, int grade) {
    Row(59, min, max, avg, grade);
}
void Auditdlg::SetFiducials(int min, int max, int avg, int grade) {
    Row(87, min, max, avg, grade);
}
void Auditdlg::SetRays(int min, int max, int avg, int grade) {
    Row(63, min, max, avg, grade);
}
void Auditdlg::SetAngles(int min, int max, int avg, int grade) {
    Row(67, min, max, avg, grade);
}
void Auditdlg::SetTightness(int min, int max, int avg, int grade) {
    Row(71, min, max, avg, grade);
}

// A row of three, a count, a percentage and a grade, so Row with its four ids does not fit.
void Auditdlg::SetOneRay(int count, int percent, int grade) {
    Number(75, count);
    Number(76, percent);
    Grade(77, grade);
}

void Auditdlg::SetTwoRay(int count, int percent, int grade) {
    Number(78, count);
    Number(79, percent);
    Grade(80, grade);
}

void Auditdlg::SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                            int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) {
    Number(81, goodPoints);
    Number(82, weakPoints);
    Number(83, unusedPoints);
    Number(302, numPoints);
    Number(84, goodPhotos);
    Number(85, weakPhotos);
    Number(86, unusedPhotos);
    Number(303, numPhotos);
}
