/*
 * Finds pairs of object points that may be one point, walks the user through them and merges the
 * ones the user picks. Start runs Search, which fills ptPairs sorted by distance; pairCursor then
 * selects the pair that ShowCurrent displays and flags in the host's photo windows. Next and Prev
 * move the cursor, while WeldPair merges through the host and then repairs the remaining pairs.
 * The display flags belong to the pair under the cursor, so they have to be cleared before the
 * cursor moves or the window closes. Nothing here commits between welds: Ok commits them and
 * Cancel undoes them.
 */
#include "marking/unref_weld.h"

#include <algorithm>
#include <cstdio>

#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/marking_host.h"
#include "marking/weld_candidate.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_double.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"

VANTREL_DEFINE_UNSTORED_CLASS(UnrefWeld, OruDialog)

namespace {

// snprintf cuts the text at 63 characters, so a huge value is shortened rather than written past
// the buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Number(long value) {
    return std::to_string(value);
}

// The numbers of the photographs of the point's marks that have a station.
std::string StationNumbers(ObjectPoint* point) {
    // The caller owns the collection that GetPhotographs returns, so it is freed when this
    // function ends.
    std::unique_ptr<VOrdCollect> photos(point->GetPhotographs(1));
    VString text;
    ObjectPoint::PhotoNumbersText(text, photos.get());
    return text.gs();
}

// Turns false, for example, once a weld has moved a point's marks to its partner.
bool HasStationPhotograph(ObjectPoint* point) {
    return point->NumPhotographs(1) > 0;
}

}  // namespace

UnrefWeld::UnrefWeld() = default;

UnrefWeld::UnrefWeld(MarkingHost* host, Project* p)
    : OruDialog("UNREFWELD", host ? host->DialogParent() : nullptr), project(p), appView(host) {
    nextButton = std::make_unique<VButton>(101, this);
    prevButton = std::make_unique<VButton>(102, this);
    weldButton = std::make_unique<VButton>(105, this);
    okButton = std::make_unique<VButton>(100, this);
    cancelButton = std::make_unique<VButton>(103, this);
    helpButton = std::make_unique<VButton>(104, this);
    // Each box sits at the index of its item id, so texts[3] is item 3 and texts[0] stays null.
    for (int id = 1; id <= 8; ++id) texts[id] = std::make_unique<VTextBox>(id, this);
    nextButton->uponClick(this, &UnrefWeld::Next);
    prevButton->uponClick(this, &UnrefWeld::Prev);
    weldButton->uponClick(this, &UnrefWeld::WeldPair);
    okButton->uponClick(this, &UnrefWeld::Ok);
    cancelButton->uponClick(this, &UnrefWeld::Cancel);
    helpButton->uponClick([this] { ShowHelpKey(ids::kWeldHelp); });
    setHelpContext(ids::kWeldHelp);
    ApplyBackground();
    SetShades(201, 1);
}

UnrefWeld::~UnrefWeld() = default;

// Null when the cursor is outside the list, as it is between Search, which sets it to -1, and
// Start, which raises it to 0.
const WeldCandidate* UnrefWeld::Current() const {
    return pairCursor >= 0 && pairCursor < PairCount() ? ptPairs[pairCursor].get() : nullptr;
}

// --- the search

int UnrefWeld::Start() {
    const double maxDistance = Preferences::Global().GetReal("WeldDist", 9.0, "Process");
    int quit = 0;
    // Search returns 1 even after an early quit if it had already found a pair, so a partial list
    // still opens the window.
    if (Search(maxDistance, quit)) {
        pairCursor = 0;
        ShowCurrent();
        showModeless();
        return 1;
    }
    // A quit with nothing found ends silently, because the message would claim more than a search
    // cut short can show.
    if (!quit) {
        char text[160];
        // The width of 4 pads short values: 9.0 is printed as " 9.0", with two spaces after "of".
        std::snprintf(text, sizeof text,
                      "No candidate points found for welding at separation\nof %4.1lf pixels",
                      maxDistance);
        win32::MessageBoxA(GetMessageOwner(), text, GetMessageCaption(),
                           win32::MB_OK | win32::MB_ICONINFORMATION | win32::MB_SYSTEMMODAL);
    }
    return 0;
}

int UnrefWeld::Search(double maxDistance, int& quit) {
    VANTREL_ASSERT(project);
    ChangableCollection* opColl = project->GetObjectPoints();
    ChangableCollection* phColl = project->GetPhotoCollection()->GetPhotographs();
    VANTREL_ASSERT(opColl);
    VANTREL_ASSERT(phColl);
    quit = 0;
    // A repeated search starts afresh instead of adding to the earlier pairs.
    ptPairs.clear();
    pairCursor = -1;
    try {
        // The upper bound stays at least 1 when the project has no object points.
        Progress progress(ids::kWeldSearchTask, 1, std::max(1, opColl->count()));
        int step = 0;
        for (VObject* pm : *opColl) {
            auto* p = static_cast<ObjectPoint*>(pm);
            for (VObject* fm : *phColl) {
                auto* photo = static_cast<Photograph*>(fm);
                // Only photographs on which p has no mark can hold a mark that was given to
                // another point by mistake.
                if (p->GetMarkOn(photo)) continue;
                Point2DDouble at(0, 0);
                if (!p->ProjectOnto(photo, at)) continue;
                double distance = 0.0;
                MarkedPoint* near = photo->FindNearestMark(at, distance);
                ObjectPoint* q = near ? near->GetObjectPoint() : nullptr;
                // A distance equal to the limit is kept, so a mark 3 pixels off is found with a
                // limit of 3.1 but not with 2.9. Two points marked on the same photograph are
                // taken as different points.
                if (!q || q == p || distance > maxDistance || ShareAPhotograph(p, q)) continue;
                auto pair = std::make_unique<WeldCandidate>();
                pair->Set(p, q, photo, distance);
                // Inserting before the first larger distance keeps the list sorted: 3.0 goes
                // between 1.5 and 4.2, and after an equal 3.0 found earlier.
                auto before = std::find_if(ptPairs.begin(), ptPairs.end(),
                                           [&](const auto& c) { return c->distance > distance; });
                ptPairs.insert(before, std::move(pair));
            }
            progress.Step(++step);
        }
    } catch (const UserTerminatedException&) {
        // What was found until then is offered.
        quit = 1;
    }
    // The same two points can be found from both sides, p projected near q's mark and q near p's.
    if (!quit) RemoveDuplicatePairs();
    return ptPairs.empty() ? 0 : 1;
}

// Looks up each photograph of a's marks in b. A point without a mark collection shares nothing,
// and marks without a photograph are skipped.
int UnrefWeld::ShareAPhotograph(ObjectPoint* a, ObjectPoint* b) {
    if (!a->GetMarks() || !b->GetMarks()) return 0;
    for (VObject* m : *a->GetMarks()) {
        Photograph* photo = static_cast<MarkedPoint*>(m)->GetPhotograph();
        if (photo && b->GetMarkOn(photo)) return 1;
    }
    return 0;
}

// Compares every two pairs regardless of which point is first, and keeps the nearer one. With (A,
// B) at 2.8 and (B, A) at 3.1 the second is dropped; at equal distances the later one goes.
void UnrefWeld::RemoveDuplicatePairs() {
    std::vector<bool> noted(ptPairs.size(), false);
    for (size_t r = 0; r < ptPairs.size(); ++r)
        for (size_t s = r + 1; s < ptPairs.size(); ++s) {
            const WeldCandidate& a = *ptPairs[r];
            const WeldCandidate& b = *ptPairs[s];
            const bool same = (a.first == b.first && a.second == b.second) ||
                              (a.first == b.second && a.second == b.first);
            if (same) noted[a.distance > b.distance ? r : s] = true;
        }
    // Survivors are moved over in their old order, so the list stays sorted by distance.
    std::vector<std::unique_ptr<WeldCandidate>> kept;
    for (size_t i = 0; i < ptPairs.size(); ++i)
        if (!noted[i]) kept.push_back(std::move(ptPairs[i]));
    ptPairs = std::move(kept);
}

// --- the walk

void UnrefWeld::EmptyTexts() {
    for (int id = 3; id <= 8; ++id) texts[id]->setText("");
}

void UnrefWeld::ShowCurrent() {
    const WeldCandidate* pair = Current();
    if (!pair) {
        EmptyTexts();
        return;
    }
    nextButton->enable(pairCursor + 1 < PairCount());
    prevButton->enable(pairCursor > 0);
    weldButton->enable(true);
    texts[2]->setText(Number(PairCount()));
    texts[1]->setText(Number(pairCursor + 1));
    VANTREL_ASSERT(pair->first);
    VANTREL_ASSERT(pair->second);
    texts[3]->setText(Number(pair->first->GetId()));
    texts[4]->setText(StationNumbers(pair->first));
    texts[5]->setText(Number(pair->second->GetId()));
    texts[6]->setText(StationNumbers(pair->second));
    // After a weld the pair stays in the list, but its second point has no marks left. Weld is
    // then disabled and the distance and photograph are blanked, so the pair cannot be welded
    // twice.
    if (!HasStationPhotograph(pair->second)) {
        weldButton->enable(false);
        texts[7]->setText("");
        texts[8]->setText("");
    } else {
        texts[7]->setText(Format("%4.2lf", pair->distance));
        texts[8]->setText(Number(pair->photograph ? pair->photograph->GetNumber() : 0));
    }
    if (!appView) return;
    // Both flags are set before either zoom, since the zooms look for flagged points.
    appView->SetPointDisplayFlag(pair->first, 1, kFirstFlag);
    appView->SetPointDisplayFlag(pair->second, 1, kSecondFlag);
    appView->ZoomPhotosToFlagged(kFirstFlag);
    appView->ZoomPhotosToFlagged(kSecondFlag);
}

// Works on the pair under the cursor, so it must run before pairCursor changes; otherwise the old
// pair would stay highlighted.
void UnrefWeld::ClearFlags() {
    const WeldCandidate* pair = Current();
    if (!pair || !appView) return;
    appView->SetPointDisplayFlag(pair->first, 0, kFirstFlag);
    appView->SetPointDisplayFlag(pair->second, 0, kSecondFlag);
}

void UnrefWeld::Next() {
    if (pairCursor + 1 >= PairCount()) return;
    ClearFlags();
    ++pairCursor;
    ShowCurrent();
}

void UnrefWeld::Prev() {
    if (pairCursor <= 0) return;
    ClearFlags();
    --pairCursor;
    ShowCurrent();
}

void UnrefWeld::WeldPair() {
    WeldCandidate* pair =
        pairCursor >= 0 && pairCursor < PairCount() ? ptPairs[pairCursor].get() : nullptr;
    if (!pair) return;
    VANTREL_ASSERT(pair->first && pair->second && appView);
    ObjectPoint* first = pair->first;
    ObjectPoint* second = pair->second;
    // The second point loses its highlight before the merge takes its marks away; ShowCurrent sets
    // the flag again on either outcome.
    appView->SetPointDisplayFlag(second, 0, kSecondFlag);
    // A refused merge (two control points apart) leaves every pair as it
    // was and counts nothing.
    if (!appView->ReferencePoints(second, first)) {
        ShowCurrent();
        return;
    }
    // Other pairs must not go on naming the merged point. After welding (A, B), a pair (B, C)
    // becomes (A, C), and a pair (B, A) becomes (A, A), which DropIfShared then removes.
    for (auto& other : ptPairs) {
        if (other.get() == pair) continue;
        if (other->first == second) other->first = first;
        if (other->second == second) other->second = first;
    }
    // DropIfShared erases from ptPairs, so the loop runs over a separate list of pointers. Each
    // call frees only its own pair, and the welded pair is left out so that the cursor keeps a
    // target.
    std::vector<WeldCandidate*> shared;
    for (auto& other : ptPairs)
        if (other.get() != pair) shared.push_back(other.get());
    for (WeldCandidate* other : shared) DropIfShared(other);
    ShowCurrent();
    ++weldCount;
}

// Removes a pair whose points have become the same, or now share a photograph because first gained
// the marks of second.
void UnrefWeld::DropIfShared(WeldCandidate* pair) {
    if (!ShareAPhotograph(pair->first, pair->second) && pair->first != pair->second) return;
    // The current pair is remembered by address because erasing shifts the indexes: with the
    // cursor at 2, erasing pair 0 moves it to 1.
    WeldCandidate* current =
        pairCursor >= 0 && pairCursor < PairCount() ? ptPairs[pairCursor].get() : nullptr;
    auto at = std::find_if(ptPairs.begin(), ptPairs.end(),
                           [&](const auto& c) { return c.get() == pair; });
    VANTREL_ASSERT(at != ptPairs.end());
    ptPairs.erase(at);
    for (int i = 0; i < PairCount(); ++i)
        if (ptPairs[i].get() == current) pairCursor = i;
}

// --- closing

void UnrefWeld::Finish() {
    // EndWeld stays the last step; neither Ok, Cancel nor close touches a member after it.
    hide();
    if (appView) appView->EndWeld();
}

void UnrefWeld::Ok() {
    ClearFlags();
    if (appView) appView->CommitChanges();
    Finish();
}

void UnrefWeld::Cancel() {
    // Without welds there is nothing to lose, so no question is asked and the window closes as
    // with OK.
    if (!weldCount) {
        Ok();
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "Do you wish to continue and lose the %d weld(s) that have been made?",
                  weldCount);
    win32::MessageBoxRequest question;
    question.owner = GetMessageOwner();
    question.caption = win32::loadString(ids::kWeldCancelCaption);
    question.text = text;
    question.flags = win32::MB_YESNO | win32::MB_ICONQUESTION | win32::MB_SYSTEMMODAL;
    question.stringId = ids::kWeldCancelCaption;
    // Any answer but Yes leaves the window, the flags and the welds as they are.
    if (win32::showMessageBox(question) != win32::IDYES) return;
    ClearFlags();
    // A single undo covers all the welds, since none was committed separately.
    if (appView) appView->UndoCommand();
    Finish();
}

// The close box takes the same path as Cancel, including the question, and returns 0 whatever the
// answer.
int UnrefWeld::close() {
    Cancel();
    return 0;
}
