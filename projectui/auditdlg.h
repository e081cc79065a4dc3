#pragma once

// The Audit details dialog: every statistic of the audit with its minimum,
// maximum, average and grade, and the counts of good, weak and unused
// points and photographs. It shows only what it is given; rows never
// given read "n/a".

#include "processing/audit_report.h"
#include "windows/oru_dialog.h"

#include <map>
#include <memory>
#include <string>

class VButton;
class VTextBox;

class Auditdlg : public OruDialog, public AuditReport {
    VANTREL_CLASS(Auditdlg)

  public:
    Auditdlg();
    explicit Auditdlg(VWindow* parent);
    ~Auditdlg() override;

    // Runs the dialog modally until Close.
    void Run();
    int close() override;
    // The text of a value control (tests).
    std::string ItemText(int id) const;

    // AuditReport.
    void CheckConnectivity(VOrdCollect* photos) override;
    void SetSinglePhoto(int) override {}
    void SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) override;
    void SetPointsPerImage(int min, int max, int avg, int grade) override;
    void SetFiducials(int min, int max, int avg, int grade) override;
    void SetCoverage(int min, int max, int avg, int grade) override;
    void SetRays(int min, int max, int avg, int grade) override;
    void SetAngles(int min, int max, int avg, int grade) override;
    void SetTightness(int min, int max, int avg, int grade) override;
    void SetOneRay(int count, int percent, int grade) override;
    void SetTwoRay(int count, int percent, int grade) override;
    void SetMultiRayPoints(int) override {}
    void SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                      int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) override;

  private:
    void Number(int id, int value);
    void Grade(int id, int grade);
    void Row(int first, int min, int max, int avg, int grade);
    void Text(int id, const std::string& text);

    std::map<int, std::unique_ptr<VTextBox>> texts;
    std::unique_ptr<VButton> closeButton, helpButton;
};

VANTREL_CLASS_RECORD(Auditdlg);
