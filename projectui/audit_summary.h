#pragma once

// The Audit Summary: the project's quality from 1 to 5, the suggestions one
// at a time, the details dialog, and the user's answer (proceed or cancel).
// The audit feeds it every result as soon as it is known; it shows each in
// the details dialog and rates it.

#include "processing/audit_rating.h"
#include "processing/audit_report.h"
#include "windows/oru_dialog.h"

#include <memory>

class Auditdlg;
class VButton;
class VEditLine;
class VTextBox;

class AuditSummary : public OruDialog, public AuditReport {
    VANTREL_CLASS(AuditSummary)

  public:
    AuditSummary();
    // processing 1: the first button reads "Process...", else "OK".
    AuditSummary(VWindow* parent, int processing);
    ~AuditSummary() override;

    // Shows the first suggestion and runs the dialog modally.
    void Finish();
    int IsCancelled() const { return cancelled; }
    void NextSuggestion();
    int close() override;

    const AuditRating& GetRating() const { return rating; }
    Auditdlg* GetDetails() const { return details.get(); }

    // AuditReport: to the details dialog and the rating.
    void CheckConnectivity(VOrdCollect* photos) override;
    void SetSinglePhoto(int on) override;
    void SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) override;
    void SetPointsPerImage(int min, int max, int avg, int grade) override;
    void SetFiducials(int min, int max, int avg, int grade) override;
    void SetCoverage(int min, int max, int avg, int grade) override;
    void SetRays(int min, int max, int avg, int grade) override;
    void SetAngles(int min, int max, int avg, int grade) override;
    void SetTightness(int min, int max, int avg, int grade) override;
    void SetOneRay(int count, int percent, int grade) override;
    void SetTwoRay(int count, int percent, int grade) override;
    void SetMultiRayPoints(int count) override;
    void SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                      int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) override;

  private:
    void ShowQuality();
    void Answer(int cancel);

    AuditRating rating;
    std::unique_ptr<Auditdlg> details;
    std::unique_ptr<VTextBox> qualityText, counterText;
    std::unique_ptr<VEditLine> suggestionText;
    std::unique_ptr<VButton> detailsButton, nextButton, proceedButton, cancelButton, helpButton;
    int cancelled = 0;
};

VANTREL_CLASS_RECORD(AuditSummary);
