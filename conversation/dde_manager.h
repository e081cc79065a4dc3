#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "conversation/dde_reply.h"

class ConversationHost;
class Cylinder;
class ObjectPoint;
class Project;

// The command processor of the conversation server: one request line in,
// one reply out. Other programs read points, cylinders, units and
// photographs of the open project in its coordinate system and unit,
// create points and marks, and open and save projects. The transport hands
// each request's line to Execute on the GUI thread, only while the program
// is idle.
class DDEManager {
  public:
    // Without a host, OPENPROJECT and SAVEPROJECT answer 0 and the
    // selection is empty.
    explicit DDEManager(ConversationHost* appView = nullptr);
    DDEManager(const DDEManager&) = delete;
    DDEManager& operator=(const DDEManager&) = delete;
    ~DDEManager();

    void SetProject(Project* project);
    void ClearProject();
    Project* GetProject() const { return project; }
    int GetIterationType() const { return iterationType; }

    DdeReply Execute(const std::string& line);

    // Splits at blanks (runs give no empty tokens); a last argument in
    // double quotes keeps its blanks. Empty when the line holds only blanks.
    static std::vector<std::string> Tokenize(const std::string& line);

  private:
    // The walk of one iteration: ids taken when it starts, each looked up
    // again when its turn comes, so that what went meanwhile is skipped.
    struct Iteration {
        bool started = false;
        std::vector<long> ids;
        std::size_t next = 0;
    };

    std::string ExecuteCommand(const std::vector<std::string>& tokens);
    void ResetIterators();
    std::string OpenProjectCommand(const std::vector<std::string>& tokens);
    std::string SaveProjectCommand(const std::vector<std::string>& tokens);
    std::string GetPoint(const std::vector<std::string>& tokens);
    std::string GetCylinder(const std::vector<std::string>& tokens);
    std::string GetNextPoint();
    std::string GetNextCylinder();
    std::string GetUnits();
    std::string SetIterationType(const std::vector<std::string>& tokens);
    std::string MarkPoint(const std::vector<std::string>& tokens);
    std::string GetPhotoList();
    std::string MarkFiducial(const std::vector<std::string>& tokens);

    void StartPointIteration();
    void StartCylinderIteration();
    ObjectPoint* FindIteratedPoint(long id);
    Cylinder* FindCylinder(long number) const;
    std::string PointReply(ObjectPoint* point);
    std::string CylinderReply(Cylinder* cylinder);
    void Commit();

    Iteration pointIterator;
    Iteration cylinderIterator;
    int iterationType = 0;
    // Where the last iterated point sat in the project's collection: the
    // next one is usually just after it.
    std::size_t pointHint = 0;
    ConversationHost* appView = nullptr;
    Project* project = nullptr;
};
