// Reads arbitrary text as a DXF drawing: a shape or none, never a crash.

#include "exchange/dxf_file_reader.h"
#include "features/three_d_shape.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DXFFileReader reader("fuzz.dxf");
    int truncated = 0;
    reader.ReadText(std::string(reinterpret_cast<const char*>(data), size), truncated);
    delete reader.GetShape(truncated);
    return 0;
}
