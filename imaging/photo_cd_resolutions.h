#pragma once

#include <memory>

class VWindow;

// Where a PhotoCD image asks the user which of its resolutions to use. The
// images own the question and know no window: app/ installs the dialog
// (windows/ChooseResolution) once at start-up; without one a PhotoCD
// photograph keeps the file's own default size.
class PhotoCDResolutions {
  public:
    // One question, made at the first PhotoCD photograph of an import and
    // kept for the import dialog's life, so that a choice the user keeps
    // for all imports is answered at once for the later photographs.
    class Question {
      public:
        virtual ~Question();
        // The chosen size in pixels; false when the user cancelled.
        virtual bool Ask(int& width, int& height) = 0;
    };

    virtual ~PhotoCDResolutions();
    // A new question whose dialog belongs to the parent window.
    virtual std::unique_ptr<Question> NewQuestion(VWindow* parent) = 0;

    // The installed source, or null. Not owned.
    static PhotoCDResolutions* Installed();
    // Installs a source (null: none); returns the previous one.
    static PhotoCDResolutions* Install(PhotoCDResolutions* source);
};
