#pragma once

#include <memory>
#include <string>

#include "conversation/conversation_host.h"
#include "conversation/conversation_selection.h"

class DDEManager;
class Project;
class VDdeServer;
class XqView;

// The main view's conversation with other programs: the command processor,
// told the open project, and the session-bus server that feeds it while the
// program is idle.
class ConversationLink : public ConversationHost, public ConversationSelection {
  public:
    explicit ConversationLink(XqView* view);
    ~ConversationLink() override;

    // Starts the server; false without a session bus or when another
    // instance answers already.
    bool Start();
    void SetProject(Project* project);
    void ClearProject();
    DDEManager* GetManager() const { return manager.get(); }

    // --- ConversationHost
    bool IsBusy() const override;
    bool IsProjectModified() const override;
    bool OpenProjectFile(const std::string& path) override;
    bool SaveProjectFile(const std::string& path) override;
    // The selection of the open photo windows.
    ConversationSelection* GetSelection() override { return this; }

    // --- ConversationSelection
    std::vector<ObjectPoint*> GetSelectedPoints() override;
    std::vector<Feature*> GetAllSelectedFeatures() override;

  private:
    XqView* view;
    std::unique_ptr<DDEManager> manager;
    std::unique_ptr<VDdeServer> server;
};
