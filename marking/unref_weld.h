#pragma once

#include <memory>
#include <vector>

#include "windows/oru_dialog.h"

class MarkingHost;
class ObjectPoint;
class Project;
class VButton;
class VTextBox;
class WeldCandidate;

// The weld of unreferenced points: pairs of object points that may be one
// point, because one projects near a mark of the other on a photograph and
// they share no photograph, walked nearest first and shown in the photo
// windows (the projected point green, the other yellow). Weld Pair
// references the shown pair. Every weld since the window opened is one
// action: OK keeps them all, Cancel (after asking) undoes them all.
class UnrefWeld : public OruDialog {
    VANTREL_CLASS(UnrefWeld)

  public:
    static constexpr int kFirstFlag = 4;   // drawn in the scale colour
    static constexpr int kSecondFlag = 8;  // drawn in the reference colour

    UnrefWeld();
    UnrefWeld(MarkingHost* host, Project* project);
    ~UnrefWeld() override;

    // Searches and shows the window; 1 with candidates, else 0 (after the
    // message, unless the user quit the search).
    int Start();
    // The candidates within maxDistance pixels, nearest first; 1 when there
    // are any. quit is 1 when the user ended the search early.
    int Search(double maxDistance, int& quit);
    static int ShareAPhotograph(ObjectPoint* a, ObjectPoint* b);

    void Next();
    void Prev();
    void WeldPair();
    void Ok();
    void Cancel();
    int close() override;

    int GetWeldCount() const { return weldCount; }
    int PairCount() const { return int(ptPairs.size()); }
    const WeldCandidate* Pair(int i) const { return ptPairs[i].get(); }
    const WeldCandidate* Current() const;

  private:
    void RemoveDuplicatePairs();
    void ShowCurrent();
    void ClearFlags();
    void DropIfShared(WeldCandidate* pair);
    void EmptyTexts();
    void Finish();

    int weldCount = 0;
    std::vector<std::unique_ptr<WeldCandidate>> ptPairs;
    int pairCursor = -1;
    Project* project = nullptr;
    MarkingHost* appView = nullptr;
    std::unique_ptr<VButton> nextButton, prevButton, weldButton, okButton, cancelButton, helpButton;
    std::unique_ptr<VTextBox> texts[9];  // items 1 to 8
};

VANTREL_CLASS_RECORD(UnrefWeld);
