#pragma once

// A stand-in for the main view in the processing tests and benchmarks: it
// owns the open project (the one processing installs replaces it) and
// counts the saves, installs and suspensions; the photograph windows are
// left out.

#include "model/project.h"
#include "projectui/processing_view.h"

#include <memory>
#include <string>

namespace project_test {

class FakeProcessingView : public ProcessingView {
  public:
    explicit FakeProcessingView(VWindow* window = nullptr) : window(window) {}
    VWindow* DialogParent() override { return window; }
    std::string ApplicationTitle() const override { return "Vantrel Apex"; }
    int ProjectModified() const override { return modified; }
    int SaveOpenProject() override {
        ++saves;
        return saveSucceeds;
    }
    void InstallProject(Project* p) override {
        project.reset(p);
        ++installs;
    }
    void SuspendChildren() override { ++suspended; }
    void ResumeChildren() override { --suspended; }
    void SetPointDisplayFlag(ObjectPoint*, int, int) override {}
    void ZoomPhotosToFlagged(int) override {}
    void RefreshPoint(ObjectPoint*) override {}
    void SetResidualDisplay(int, int) override {}
    void ClosePointAudit() override {}
    void CloseResidualDisplay() override {}

    VWindow* window;
    std::unique_ptr<Project> project;
    int modified = 0;
    int saves = 0;
    int saveSucceeds = 1;
    int installs = 0;
    int suspended = 0;
};

}  // namespace project_test
