/*
 * Turns figures about a project into a quality level from 1 to 5 and a list of suggestions, kept
 * as string numbers. The setters pass their figures to Rate, which looks up a row of the table,
 * lowers the quality and collects suggestions; CheckConnectivity adds one of its own when the
 * photographs fall into separate groups. NextSuggestion then steps through the list. Its first
 * call may cut the list down to one entry, so the figures must be in before it, and singlePhoto
 * must be set before the setters run.
 */
#include "processing/audit_rating.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/photograph.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Negative because 0 is a valid index into kGroups.
constexpr int kNone = -1;
constexpr int kNoSuggestions = 762;
constexpr int kCounter = 763;
// Levels 1 to 5 use the strings 764 to 768.
constexpr int kFirstQualityWord = 764;

// Four thresholds separate five levels, and the group arrays are indexed by level - 1. Rate picks
// one of the two arrays, so a row can suggest different things for an average and for a minimum.
struct Row {
    bool ascending;
    float t[4];
    int valueGroups[5];
    int minimumGroups[5];
};

// The rating table: direction, thresholds, suggestion groups by level.
constexpr Row kRows[AuditRating::kNumRows] = {
    {true, {5, 7, 8, 25}, {0, 1, 1, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
    {true, {1, 2, 2, 3}, {2, 3, 3, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
    {true, {1, 4, 20, 35}, {4, 4, 4, kNone, kNone}, {11, 11, kNone, kNone, kNone}},
    {true, {5, 7, 8, 25}, {5, 5, 5, kNone, kNone}, {12, kNone, kNone, kNone, kNone}},
    {false, {150, 50, 20, 1}, {6, 6, kNone, kNone, kNone}, {13, 13, kNone, kNone, kNone}},
    {true, {4, 15, 35, 60}, {7, 7, kNone, kNone, kNone}, {13, 13, kNone, kNone, kNone}},
    {false, {95, 80, 40, 2}, {8, 8, 8, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
    {false,
     {99, 97, 96, 95},
     {14, kNone, kNone, kNone, kNone},
     {kNone, kNone, kNone, kNone, kNone}},
    {true, {51, 76, 99, 99}, {9, 10, 10, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
    {true, {5, 7, 8, 25}, {0, 1, 1, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
    {true, {1, 2, 2, 3}, {15, kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone, kNone}},
};

// The suggestion groups (string numbers), ended by 0.
constexpr int kGroups[16][5] = {
    {666, 0},           {667, 0},
    {668, 0},           {669, 0},
    {671, 0},           {673, 0},
    {677, 678, 679, 0}, {677, 678, 679, 680, 0},
    {681, 0},           {682, 0},
    {683, 0},           {670, 0},
    {672, 0},           {674, 675, 676, 680, 0},
    {684, 0},           {685, 0},
};

// The suggestions that, when present, stand alone: the first found wins.
constexpr int kUrgent[] = {666, 684, 668, 682, 685};

std::string Format(const std::string& format, const char* text) {
    // Room for both texts and the terminator, enough for a format with a single %s, the only
    // argument passed.
    std::vector<char> out(format.size() + std::string(text).size() + 1);
    std::snprintf(out.data(), out.size(), format.c_str(), text);
    return out.data();
}

}  // namespace

// The worst level wins, so the order of the ratings does not matter and a good figure cannot make
// up for a bad one.
void AuditRating::SetQuality(int level) {
    if (level < quality) quality = level;
}

std::string AuditRating::QualityText() const {
    const std::string word =
        quality >= 1 && quality <= 5 ? win32::loadString(kFirstQualityWord + quality - 1) : "";
    return std::to_string(quality) + "-" + word;
}

void AuditRating::Rate(int row, float value, int useMinimumTable) {
    if (row < 0 || row >= kNumRows) return;
    const Row& r = kRows[row];
    int level = 1;
    // A value equal to a threshold does not pass it: in row 0 (5, 7, 8, 25) the value 7 passes
    // only 5 and gives level 2, hence group 1 and string 667. Repeated thresholds skip a level: in
    // row 1 (1, 2, 2, 3) a 2 gives level 2 and a 3 gives level 4.
    if (r.ascending)
        while (level < 5 && value > r.t[level - 1]) ++level;
    else
        while (level < 5 && value < r.t[level - 1]) ++level;
    // Comes before the group test, since a level without suggestions still counts for the quality.
    SetQuality(level);
    const int group = useMinimumTable ? r.minimumGroups[level - 1] : r.valueGroups[level - 1];
    if (group == kNone) return;
    for (const int* s = kGroups[group]; *s; ++s) AddSuggestion(*s, 0);
}

void AuditRating::AddSuggestion(int number, int textIndex) {
    // Groups overlap, for example rows 4 and 5 share group 13, so a number may arrive twice. The
    // first entry stays, with its text index.
    for (const auto& entry : suggestions)
        if (entry.first == number) return;
    suggestions.emplace_back(number, textIndex);
}

void AuditRating::NextSuggestion(std::string& counter, std::string& text) {
    if (!started) {
        started = true;
        // The order of kUrgent decides, not that of the list: with 684 and 666 both present, 666
        // is kept alone.
        for (int urgent : kUrgent) {
            auto found = std::find_if(suggestions.begin(), suggestions.end(),
                                      [urgent](const auto& e) { return e.first == urgent; });
            if (found != suggestions.end()) {
                // Copied first, because assign overwrites the element that found points to.
                const auto kept = *found;
                suggestions.assign(1, kept);
                break;
            }
        }
        next = 0;
    }
    // Only the counter is set here; the caller's text stays as it was.
    if (suggestions.empty()) {
        counter = win32::loadString(kNoSuggestions);
        return;
    }
    // Starts again at the first suggestion after the last.
    if (next >= suggestions.size()) next = 0;
    const auto& [number, textIndex] = suggestions[next];
    text = win32::loadString(number);
    // Text indexes count from 1; 0 means that the string takes no text.
    if (textIndex > 0 && textIndex <= static_cast<int>(suggestionTexts.size()))
        text = Format(text, suggestionTexts[textIndex - 1].c_str());
    char line[128];
    std::snprintf(line, sizeof line, win32::loadString(kCounter).c_str(), int(next + 1),
                  int(suggestions.size()));
    counter = line;
    ++next;
}

void AuditRating::CheckConnectivity(VOrdCollect* photos) {
    // Takes over the collection and deletes it on every return, so the caller must not use it
    // afterwards.
    std::unique_ptr<VOrdCollect> owned(photos);
    if (!photos || photos->count() == 0) return;
    std::vector<Photograph*> remaining;
    for (VObject* o : *photos)
        if (o) remaining.push_back(static_cast<Photograph*>(o));
    // Two photographs belong together when at least this many of the points
    // marked on the one are marked on the other.
    constexpr int kLinked = 6;
    // Goes through the marks on p and asks whether their points are marked on q too. Counting
    // stops at kLinked, so the result is not a full total.
    auto shared = [](Photograph* p, Photograph* q) {
        int n = 0;
        for (VObject* m : *p->GetMarkedPoints()) {
            ObjectPoint* point = m ? static_cast<MarkedPoint*>(m)->GetObjectPoint() : nullptr;
            if (point && point->GetMarkOn(q) && ++n == kLinked) break;
        }
        return n;
    };
    std::vector<std::vector<Photograph*>> groups;
    while (!remaining.empty()) {
        groups.emplace_back();
        std::vector<Photograph*>& group = groups.back();
        // Links carry over: if A is linked to B and B to C, all three form one group even when A
        // and C share nothing. A std::function is used because the lambda calls itself.
        std::function<void(Photograph*)> grow = [&](Photograph* p) {
            for (std::size_t i = 0; i < remaining.size();) {
                Photograph* q = remaining[i];
                if (shared(p, q) < kLinked) {
                    ++i;
                    continue;
                }
                remaining.erase(remaining.begin() + static_cast<long>(i));
                group.push_back(q);
                grow(q);
                // The nested call may have removed entries anywhere in remaining, so the old index
                // means nothing now.
                i = 0;
            }
        };
        Photograph* first = remaining.front();
        remaining.erase(remaining.begin());
        group.push_back(first);
        grow(first);
    }
    if (groups.size() < 2) return;
    SetQuality(1);
    // A second call adds no second list.
    for (const auto& entry : suggestions)
        if (entry.first == kGroupsSuggestion) return;
    // Groups of photographs 1, 2 and 3 alone read "[1,2] [3] ".
    std::string list;
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i)
            list += (i == 0 ? "[" : ",") + std::to_string(group[i]->GetNumber());
        list += "] ";
    }
    suggestionTexts.push_back(list);
    // The size after the push is the 1-based index that NextSuggestion expects.
    suggestions.emplace_back(kGroupsSuggestion, static_cast<int>(suggestionTexts.size()));
}

void AuditRating::SetCounts(int numPoints, int numPhotos, int, int) {
    Rate(0, static_cast<float>(numPoints), 0);
    if (!singlePhoto) Rate(1, static_cast<float>(numPhotos), 0);
}

// The average is rated with the value groups and the minimum with the minimum groups; either can
// lower the quality.
void AuditRating::SetPointsPerImage(int min, int, int avg, int) {
    Rate(3, static_cast<float>(avg), 0);
    Rate(3, static_cast<float>(min), 1);
}

void AuditRating::SetFiducials(int min, int, int avg, int) {
    // A negative minimum skips the rating altogether.
    if (min < 0) return;
    Rate(8, static_cast<float>(avg), 0);
    Rate(8, static_cast<float>(min), 1);
}

void AuditRating::SetCoverage(int min, int, int avg, int) {
    Rate(2, static_cast<float>(avg), 0);
    Rate(2, static_cast<float>(min), 1);
}

void AuditRating::SetAngles(int min, int max, int avg, int) {
    // Skipped only when all three are -1; a single -1 is still rated as a figure.
    if (singlePhoto || (min == -1 && max == -1 && avg == -1)) return;
    Rate(5, static_cast<float>(avg), 0);
    Rate(5, static_cast<float>(min), 1);
}

// Row 4 descends, so smaller is better: an average of 30 is below 150 and 50 but not 20, which
// gives level 3.
void AuditRating::SetTightness(int min, int max, int avg, int) {
    if (singlePhoto || (min == -1 && max == -1 && avg == -1)) return;
    Rate(4, static_cast<float>(avg), 0);
    Rate(4, static_cast<float>(min), 1);
}

void AuditRating::SetOneRay(int, int percent, int) {
    if (!singlePhoto) Rate(7, static_cast<float>(percent), 0);
}

void AuditRating::SetTwoRay(int, int percent, int) {
    if (!singlePhoto) Rate(6, static_cast<float>(percent), 0);
}

void AuditRating::SetMultiRayPoints(int count) {
    if (!singlePhoto) Rate(9, static_cast<float>(count), 0);
}

void AuditRating::SetUseCounts(int, int, int, int goodPhotos, int weakPhotos, int, int, int) {
    // A total of 1 gives level 1 and string 685, one of the urgent ones.
    if (!singlePhoto) Rate(10, static_cast<float>(goodPhotos + weakPhotos), 0);
}
