// The TGA reader on any bytes, as the texture loader drives it, then the picture converted to the
// display's format with and without a colour key.
#include "engine/3d/convert.h"
#include "engine/3d/exception.h"
#include "engine/3d/surface.h"
#include "engine/3d/tga.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Velkgen;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        TgaHeader header;
        TgaReadHeader(in, header, "fuzz.tga");
        const CPixelFormat format = TgaPixelFormat(header);
        CSystemMemorySurface image;
        if (format.Has(kPixelPaletted))
            image.CreatePaletted(header.width, header.height, format, kColorTableEntries, 1,
                                 TgaColorMapFormat(header));
        else
            image.Create(header.width, header.height, format);
        TgaReadColorMap(in, header, image.ColorTable());
        SurfaceLock lock(image, kSurfaceLockReadWrite);
        TgaRead(in, header, image);

        CSystemMemorySurface screen;
        screen.Create(header.width, header.height, CPixelFormat().SetNamed(kFormatR5G6B5));
        ConvertPixels(screen, image, &image.ColorTable(), false, 0);
        ConvertPixels(screen, image, &image.ColorTable(), true, 0);
    } catch (const CException&) {
        // Refused with a message: what bad data must get.
    }
    return 0;
}
