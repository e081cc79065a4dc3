// Reads arbitrary text as a PLG shape file: a shape, or the file exception
// after message 404, never a crash.

#include "planning/plg_file_reader.h"
#include "features/three_d_shape.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <unistd.h>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static win32::ScopedScriptedMessageBox boxes;
    static const std::string path = "/tmp/vantrel-plg-fuzz-" + std::to_string(::getpid()) + ".plg";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    PlgFileReader reader(path.c_str());
    try {
        delete reader.GetShape();
        double x, y, z;
        for (int i = 0; i < reader.GetNumberOfExtraPoints() && i < 100; ++i)
            reader.GetExtraPoint(i, x, y, z);
    } catch (const CFileException&) {
    }
    boxes->clear();
    return 0;
}
