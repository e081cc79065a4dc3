#pragma once

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class VWindow;

// Access to the help file for an owner window: a topic by keyword (a
// string of the string table), the contents, or the keyword search. The
// file is the settings' [General] helpfile ("vtrl.hlp"), or tutorHelpfile
// ("tutors.hlp") for the tutorial. A help file that cannot be found shows
// message 369.
class Help : public VObject {
    VANTREL_CLASS(Help)

  public:
    Help();
    Help(VWindow* owner, int tutorial);

    // Opens the topic of the keyword held by the string; an empty string
    // opens nothing.
    void ShowKey(int stringId);
    void Contents();
    void Search();

    const VString& FileName() const { return fileName_; }
    VWindow* Owner() const { return owner_; }

  private:
    VWindow* owner_ = nullptr;
    VString fileName_;
};

VANTREL_CLASS_RECORD(Help);
