#pragma once

// The fixture of the project model's dialog tests: a main window that owns
// the dialogs, a project whose changes go through a change agent, and the
// scripted user who answers the dialogs and message boxes.

#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "services/change_agent.h"

#include <gtest/gtest.h>

#include <memory>

namespace project_test {

class ProjectDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        main = std::make_unique<VWindow>(VFrame(0, 0, 640, 480), nullptr);
        project = std::make_unique<Project>();
        project->SetChangeAgent(&agent);
    }
    // What the test left pending is committed; the project then goes
    // without recording its teardown, and the window last.
    void TearDown() override {
        agent.Commit();
        project->SetChangeAgent(nullptr);
        project.reset();
        main.reset();
    }

    std::unique_ptr<VWindow> main;
    ChangeAgent agent;
    std::unique_ptr<Project> project;
    vantrel::testing::ScriptedUser user;
};

}  // namespace project_test
