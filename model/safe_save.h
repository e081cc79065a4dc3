#pragma once

// Writing a file without ever destroying the previous one: the new contents
// go to a temporary file in the same folder, which replaces the target by a
// rename only once it is complete and on disk. Any failure before that
// leaves the target as it was and removes the temporary file.

#include <string>

class SafeSave {
  public:
    // The stages at which a save can fail (tests inject failures by stage).
    enum Stage { kNone = 0, kCreate, kWrite, kSync, kReadBack, kRename };

    explicit SafeSave(std::string target);
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;
    // Removes the temporary file unless it replaced the target.
    ~SafeSave();

    // Creates the empty temporary file beside the target. False when it
    // cannot be made, or when the target exists and may not be written (a
    // rename would otherwise replace a read-only file).
    bool Create();
    const std::string& TempPath() const { return temp_; }
    const std::string& Target() const { return target_; }

    // Flushes the temporary file to disk.
    bool Sync();
    // Gives the temporary file the target's permissions and renames it over
    // the target.
    bool Commit();
    // Removes the temporary file now.
    void Discard();

    // Tests: the next save fails at this stage (kNone: no failure).
    static void InjectFailure(Stage stage);
    // True once for the injected stage (which is then cleared).
    static bool Fails(Stage stage);

  private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
};
