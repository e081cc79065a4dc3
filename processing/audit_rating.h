#pragma once

// The Audit Summary's judgement of the audit results: every value is rated
// against a fixed table into a level from 1 (bad) to 5 (excellent); the
// project's quality is the lowest level met, and each level brings its
// numbered suggestions. Photographs that form separate groups, linked
// within but not between them, bring quality 1 and suggestion 686.

#include "processing/audit_report.h"

#include <string>
#include <utility>
#include <vector>

class AuditRating : public AuditReport {
  public:
    static constexpr int kNumRows = 11;
    static constexpr int kGroupsSuggestion = 686;

    AuditRating() = default;

    // Rates the value in a row (0 to 10) with the value or the minimum table.
    void Rate(int row, float value, int useMinimumTable);
    // Lowers the quality to the level.
    void SetQuality(int level);
    int GetQuality() const { return quality; }
    // "%d-%s", the quality and its word ("bad" to "excellent").
    std::string QualityText() const;
    int IsSinglePhoto() const { return singlePhoto; }

    // The suggestions: string number and 0 or the 1-based index of the text
    // that fills its "%s".
    const std::vector<std::pair<int, int>>& Suggestions() const { return suggestions; }
    const std::vector<std::string>& SuggestionTexts() const { return suggestionTexts; }
    // The next suggestion, round the list; on the first call the list is
    // reduced to the most urgent one when there is one. counter gets
    // "Suggestion #%d of %d" or "No suggestions", text the suggestion.
    void NextSuggestion(std::string& counter, std::string& text);

    // AuditReport.
    void CheckConnectivity(VOrdCollect* photos) override;
    void SetSinglePhoto(int on) override { singlePhoto = on; }
    void SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) override;
    void SetPointsPerImage(int min, int max, int avg, int grade) override;
    void SetFiducials(int min, int max, int avg, int grade) override;
    void SetCoverage(int min, int max, int avg, int grade) override;
    void SetRays(int, int, int, int) override {}
    void SetAngles(int min, int max, int avg, int grade) override;
    void SetTightness(int min, int max, int avg, int grade) override;
    void SetOneRay(int count, int percent, int grade) override;
    void SetTwoRay(int count, int percent, int grade) override;
    void SetMultiRayPoints(int count) override;
    void SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                      int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) override;

  private:
    void AddSuggestion(int number, int textIndex);

    std::vector<std::pair<int, int>> suggestions;
    std::vector<std::string> suggestionTexts;
    bool started = false;
    std::size_t next = 0;
    int quality = 6;
    int singlePhoto = 0;
};
