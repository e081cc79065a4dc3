#pragma once

// The check-and-repair driver run before a project is opened, saved or
// processed: checks the links of the project's object graph, offers a
// repair, and appends what it found and did to checklog.txt.

#include "platform/views/v_object.h"

#include <string>

class Project;
class VOrdCollect;

class ConsistencyCheck : public VObject {
    VANTREL_CLASS(ConsistencyCheck)
  public:
    ConsistencyCheck() = default;
    // The window owns the boxes (opaque, may be null).
    ConsistencyCheck(void* window, Project* project) : project(project), window(window) {}

    // The check with the user's choice of repair: 0 when the user chose
    // Cancel (the caller stops), 1 otherwise.
    int CheckAndRepair();
    // One check (repair 0) or repair attempt with its header, footer and
    // log; the project check's result and the numbers of "e" and "r" lines.
    int RunPass(int repair, int attempt, int& errors, int& repairs);

    // The folder of the log: the [General] path setting (empty: the
    // current directory) and the path shown in the messages.
    static std::string LogDirectory();
    static std::string LogPath();

  private:
    void AppendToLog(VOrdCollect* report);

    Project* project = nullptr;
    void* window = nullptr;
};

VANTREL_CLASS_RECORD(ConsistencyCheck);
