#pragma once

// VRML files read back by Coin3D, an independent reader: the number of
// nodes of a type in the scene it built, and for VRML 1.0 the texture in
// force at each face set. Test-only.

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cointest {

// Coin's global state goes when the tests are done (the leak checker of
// the sanitizer build would take it for a leak).
class CoinEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { SoDB::finish(); }
};
inline ::testing::Environment* const kCoinEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoinEnvironment);

class Scene {
  public:
    explicit Scene(const std::string& path) {
        SoDB::init();
        SoInput in;
        if (in.openFile(path.c_str())) root_ = SoDB::readAll(&in);
        if (root_) root_->ref();
    }
    ~Scene() {
        if (root_) root_->unref();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Read() const { return root_ != nullptr; }

    int Count(SoType type) const {
        SoSearchAction search;
        search.setType(type);
        search.setInterest(SoSearchAction::ALL);
        search.apply(root_);
        return search.getPaths().getLength();
    }

    // The faces of every indexed face set, VRML 1.0 or 2.0: each run of
    // coordinate indices that a -1 or the field's end closes. Coin's way to
    // the hidden tail of a path is a cast to its full-path view, which is not
    // a real subclass object, so the vptr check is off here.
    __attribute__((no_sanitize("vptr"))) int CountFaces() const {
        int faces = 0;
        for (SoType type :
             {SoIndexedFaceSet::getClassTypeId(), SoVRMLIndexedFaceSet::getClassTypeId()}) {
            SoSearchAction search;
            search.setType(type);
            search.setInterest(SoSearchAction::ALL);
            search.apply(root_);
            const SoPathList& paths = search.getPaths();
            for (int i = 0; i < paths.getLength(); ++i) {
                // The whole path: a VRML 2.0 face set is a shape's hidden child.
                SoNode* set = static_cast<SoFullPath*>(paths[i])->getTail();
                auto* index = static_cast<SoMFInt32*>(set->getField("coordIndex"));
                if (!index) continue;
                bool open = false;
                for (int k = 0; k < index->getNum(); ++k) {
                    if ((*index)[k] < 0) {
                        faces += open ? 1 : 0;
                        open = false;
                    } else {
                        open = true;
                    }
                }
                faces += open ? 1 : 0;
            }
        }
        return faces;
    }

    // Per face set in file order: the file name of the Texture2 node in
    // force there (a node before it in one of its separators), "" for none.
    std::vector<std::string> TexturesOfFaceSets() const {
        SoSearchAction search;
        search.setType(SoIndexedFaceSet::getClassTypeId());
        search.setInterest(SoSearchAction::ALL);
        search.apply(root_);
        std::vector<std::string> out;
        const SoPathList& paths = search.getPaths();
        for (int i = 0; i < paths.getLength(); ++i) {
            const SoPath* path = paths[i];
            std::string texture;
            for (int level = 0; level + 1 < path->getLength(); ++level) {
                auto* group = static_cast<SoGroup*>(path->getNode(level));
                const int upTo = path->getIndex(level + 1);
                for (int k = 0; k < upTo; ++k)
                    if (group->getChild(k)->isOfType(SoTexture2::getClassTypeId()))
                        texture = static_cast<SoTexture2*>(group->getChild(k))
                                      ->filename.getValue()
                                      .getString();
            }
            out.push_back(texture);
        }
        return out;
    }

  private:
    SoSeparator* root_ = nullptr;
};

}  // namespace cointest
