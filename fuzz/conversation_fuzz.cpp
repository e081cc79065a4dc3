// Sends lines of arbitrary bytes to the command processor against the
// conversation fixture project, whose file lies in the scratch folder: no
// crash, no hang, and the file on disk is never touched. Open and save may
// only ever be asked for existing project archives and *.zvr paths.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "conversation/conversation_test_support.h"
#include "conversation/dde_manager.h"
#include "platform/views/v_archiver.h"

namespace {

struct World {
    World() {
        path = fixture.scratch.Path("fixture.zvr");
        VArchiver a("", 1);
        a.putObject(&fixture.project);
        const VStream& bytes = a.stream();
        original.assign(reinterpret_cast<const char*>(bytes.bytes()),
                        static_cast<std::size_t>(bytes.length()));
        project_test::WriteFile(path, original);
    }
    convtest::Fixture fixture;
    std::string path;
    std::string original;
};

World& TheWorld() {
    static World* world = new World();
    return *world;
}

bool EndsInZvr(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".zvr";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    convtest::FakeHost host;
    convtest::FakeSelection selection;
    selection.points = {world.fixture.processed, world.fixture.unplaced};
    selection.features = {world.fixture.solved, world.fixture.unsolved};
    host.selection = &selection;
    DDEManager manager(&host);
    manager.SetProject(&world.fixture.project);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at <= input.size()) {
        std::size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        manager.Execute(input.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string& p : host.opened)
        if (!EndsInZvr(p)) std::abort();
    for (const std::string& p : host.saved)
        if (!EndsInZvr(p)) std::abort();
    if (project_test::ReadFile(world.path) != world.original) std::abort();
    return 0;
}
