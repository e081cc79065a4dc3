// Reads arbitrary text as a control-point list: named points or none, the
// bad lines told in one box, never a crash; every point read has a name of
// 1 to 79 characters without a NUL (a list in Windows-1252 is stored as
// UTF-8, so a character may take more than one byte).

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
                std::size_t characters = 0;
                for (std::size_t i = 0; i < length; ++i)
                    if ((static_cast<unsigned char>(name.gs()[i]) & 0xC0) != 0x80) ++characters;
                if (length == 0 || characters > 79 || length != name.str().size()) std::abort();
            }
    return 0;
}
