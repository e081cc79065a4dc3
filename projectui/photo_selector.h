#pragma once

#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class HighlightButton;
class PhotoCollection;
class Photograph;
class Project;
class RegisteredChange;
class RegisteredObject;
class ThumbGroup;
class VObject;

// The base of the modeless dialogs that show the project's photographs as a
// strip of tiles and keep it current while photographs come and go.
class PhotoSelector : public OruDialog {
    VANTREL_CLASS(PhotoSelector)

  public:
    PhotoSelector();
    PhotoSelector(const char* templateName, VWindow* parent, int multiSelect);
    ~PhotoSelector() override;

    // Replaces the watcher and registers it with the photographs.
    virtual void Watch();
    // Shows another project's photographs (null: none).
    virtual void SetProject(Project* project);
    virtual void OpenSelected() {}
    // The watcher's callback.
    virtual void Notice(VObject* sender, RegisteredChange* notice);
    void SetOnlyWithStations(int flag) { onlyWithStations = flag; }

    ThumbGroup* GetStrip() const { return strip.get(); }
    Project* GetProject() const { return project; }

    // The close box hides a selector.
    int close() override;

  protected:
    void BuildStrip();
    void RefreshStrip();
    // The strip's click callback: a double click opens the selection.
    void DoubleClickTest(HighlightButton* tile);
    // A tile stands for the project photograph of the same image path.
    Photograph* PhotoOfTile(HighlightButton* tile) const;

    int multiSelect = 0;
    int onlyWithStations = 1;
    std::unique_ptr<RegisteredObject> watcher;
    Project* project = nullptr;
    PhotoCollection* photoCollection = nullptr;
    std::unique_ptr<ThumbGroup> strip;
    int opening = 0;
    int stripX = 0, stripY = 0, stripW = 0, stripH = 0;
    int stripFrameMade = 0;
};

VANTREL_CLASS_RECORD(PhotoSelector);
