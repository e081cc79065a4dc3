// Reads arbitrary text as a control-point list: named points or none, the
// bad lines told in one box, never a crash; every point read has a name of
// 1 to 79 bytes without a NUL.

#include "features/geom_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win32::ScopedScriptedMessageBox boxes;
    WorldObject world;
    world.ParseControlList(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    if (ThreeDShape* shape = world.GetShape())
        if (VOrdCollect* points = shape->GetPoints())
            for (VObject* o : *points) {
                const VString& name = static_cast<GeomPoint*>(o)->GetName();
                const std::size_t length = std::strlen(name.gs());
                if (length == 0 || length > 79 || length != name.str().size()) std::abort();
            }
    return 0;
}
