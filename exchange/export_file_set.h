#pragma once

// The files one export writes (the model file, its material library, its
// texture images). Each is written to a temporary file beside its target
// and put in place only when the whole export has succeeded, so a failed
// or quit export leaves no partial file and the files it would have
// replaced stay as they were. Paths that must never be written (the
// project's photographs) are refused.

#include <memory>
#include <string>
#include <vector>

class SafeSave;

class ExportFileSet {
  public:
    ExportFileSet();
    ExportFileSet(const ExportFileSet&) = delete;
    ExportFileSet& operator=(const ExportFileSet&) = delete;
    // Removes every temporary file not yet put in place.
    ~ExportFileSet();

    // A path no file of the export may have.
    void Protect(const std::string& path);
    bool IsProtected(const std::string& path) const;

    // The temporary path to write the target's contents to. Throws a file
    // exception (access denied, else bad path) when it cannot be made or
    // the target is protected.
    std::string Create(const std::string& target);

    // Forgets one file that will not be written after all (by its
    // temporary path) and removes it.
    void Drop(const std::string& temp);

    // Puts every file in place; a failure throws a file exception (disk
    // full) and removes what is still temporary.
    void CommitAll();
    void DiscardAll();
    // The targets put in place by CommitAll, in order of creation.
    const std::vector<std::string>& Committed() const { return committed_; }

  private:
    std::vector<std::unique_ptr<SafeSave>> files_;
    std::vector<std::string> protected_;
    std::vector<std::string> committed_;
};
