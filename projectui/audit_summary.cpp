/*
 * Passes the audit's results on to two receivers: the details dialog, which displays the figures,
 * and the rating, which turns them into a quality and a list of suggestions. The setters are
 * called while the audit runs, before the dialog is on screen, and those that feed the rating also
 * refresh the quality text. Finish then shows the first suggestion and blocks until a button or
 * the close box ends the dialog through Answer, after which IsCancelled holds the user's choice.
 */
#include "projectui/audit_summary.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/resources.h"
#include "projectui/auditdlg.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(AuditSummary, OruDialog)

namespace {
constexpr int kOk = 349;
constexpr int kProcess = 350;
constexpr int kHelpKey = 706;
}  // namespace

AuditSummary::AuditSummary() = default;

AuditSummary::AuditSummary(VWindow* parent, int processing) : OruDialog("AuditSummary", parent) {
    // Built at once and not on the first click, because the setters write into it long before the
    // user may open it.
    details = std::make_unique<Auditdlg>(this);
    qualityText = std::make_unique<VTextBox>(10, this);
    counterText = std::make_unique<VTextBox>(11, this);
    suggestionText = std::make_unique<VEditLine>(12, this);
    suggestionText->setReadOnly(true);
    detailsButton = std::make_unique<VButton>(101, this);
    nextButton = std::make_unique<VButton>(102, this);
    proceedButton = std::make_unique<VButton>(103, this);
    cancelButton = std::make_unique<VButton>(104, this);
    helpButton = std::make_unique<VButton>(105, this);
    detailsButton->uponClick([this] {
        VANTREL_ASSERT(details);
        details->Run();
    });
    nextButton->uponClick(this, &AuditSummary::NextSuggestion);
    proceedButton->uponClick([this] { Answer(0); });
    cancelButton->uponClick([this] { Answer(1); });
    helpButton->uponClick([this] { ShowHelpKey(kHelpKey); });
    setHelpContext(kHelpKey);
    // The same button carries both wordings, so its handler is the same whether or not processing
    // follows.
    proceedButton->setText(win32::loadString(processing ? kProcess : kOk));
    // Puts a quality on screen before any result has arrived.
    ShowQuality();
    ApplyBackground();
    SetShades(201, 2);
}

AuditSummary::~AuditSummary() = default;

// The answer is stored before stop() ends the modal loop, so that it is in place when Finish
// returns to its caller.
void AuditSummary::Answer(int cancel) {
    cancelled = cancel;
    stop();
}

// The close box counts as Cancel. cancelled starts at 0, so without this a closed dialog would
// read as consent to proceed.
int AuditSummary::close() {
    Answer(1);
    return 1;
}

// Call it after the last result. The first suggestion is fetched here because otherwise the
// counter and text would stay empty until Next is pressed.
void AuditSummary::Finish() {
    NextSuggestion();
    runModal();
}

// The rating keeps the position in the list and fills both strings; with nothing to suggest, the
// counter says so and the text is empty.
void AuditSummary::NextSuggestion() {
    std::string counter, text;
    rating.NextSuggestion(counter, text);
    counterText->setText(counter);
    suggestionText->setText(text);
}

void AuditSummary::ShowQuality() {
    qualityText->setText(rating.QualityText());
}

// In single-photograph mode nothing is said about rays between
// photographs: those rows keep "n/a".

void AuditSummary::CheckConnectivity(VOrdCollect* photos) {
    // Only the rating gets the list: Auditdlg::CheckConnectivity deletes the one it is given, so
    // the same pointer must not go to both.
    rating.CheckConnectivity(photos);
    ShowQuality();
}

// Has to come before the ray, angle, tightness, one-ray and two-ray results: their setters test
// this flag on entry, and rows already filled are not taken back.
void AuditSummary::SetSinglePhoto(int on) {
    rating.SetSinglePhoto(on);
}

void AuditSummary::SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) {
    details->SetCounts(numPoints, numPhotos, pointsGrade, photosGrade);
    rating.SetCounts(numPoints, numPhotos, pointsGrade, photosGrade);
    ShowQuality();
}

void AuditSummary::SetPointsPerImage(int min, int max, int avg, int grade) {
    details->SetPointsPerImage(min, max, avg, grade);
    rating.SetPointsPerImage(min, max, avg, grade);
    ShowQuality();
}

void AuditSummary::SetFiducials(int min, int max, int avg, int grade) {
    details->SetFiducials(min, max, avg, grade);
    rating.SetFiducials(min, max, avg, grade);
    ShowQuality();
}

void AuditSummary::SetCoverage(int min, int max, int avg, int grade) {
    details->SetCoverage(min, max, avg, grade);
    rating.SetCoverage(min, max, avg, grade);
    ShowQuality();
}

void AuditSummary::SetRays(int min, int max, int avg, int grade) {
    if (rating.IsSinglePhoto()) return;
    details->SetRays(min, max, avg, grade);
}

void AuditSummary::SetAngles(int min, int max, int avg, int grade) {
    if (rating.IsSinglePhoto()) return;
    details->SetAngles(min, max, avg, grade);
    rating.SetAngles(min, max, avg, grade);
    ShowQuality();
}

void AuditSummary::SetTightness(int min, int max, int avg, int grade) {
    if (rating.IsSinglePhoto()) return;
    details->SetTightness(min, max, avg, grade);
    rating.SetTightness(min, max, avg, grade);
    ShowQuality();
}

void AuditSummary::SetOneRay(int count, int percent, int grade) {
    if (rating.IsSinglePhoto()) return;
    details->SetOneRay(count, percent, grade);
    rating.SetOneRay(count, percent, grade);
    ShowQuality();
}

void AuditSummary::SetTwoRay(int count, int percent, int grade) {
    if (rating.IsSinglePhoto()) return;
    details->SetTwoRay(count, percent, grade);
    rating.SetTwoRay(count, percent, grade);
    ShowQuality();
}

// The details dialog has no row for this count, so it goes to the rating alone.
void AuditSummary::SetMultiRayPoints(int count) {
    rating.SetMultiRayPoints(count);
    ShowQuality();
}

// Not held back in single-photograph mode, since the use of points and photographs is meaningful
// there too.
void AuditSummary::SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                                int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) {
    details->SetUseCounts(goodPoints, weakPoints, unusedPoints, goodPhotos, weakPhotos,
                          unusedPhotos, numPoints, numPhotos);
    rating.SetUseCounts(goodPoints, weakPoints, unusedPoints, goodPhotos, weakPhotos, unusedPhotos,
                        numPoints, numPhotos);
    ShowQuality();
}
