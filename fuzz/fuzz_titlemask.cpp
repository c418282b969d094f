// The title mask: any mask, caption and position give a caption or a
// platform exception.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "veltcore/DBGridTitleSort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    std::string In(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    int Position = int(int8_t(Data[0]));
    size_t Cut = In.find('\n');
    std::string Mask = In.substr(0, Cut), Caption = Cut == std::string::npos ? "" : In.substr(Cut + 1);
    velt::TDBGridTitleSort Sort(nullptr);
    try {
        std::string R = Sort.ParseTitleMask(Mask, Caption, Position);
        (void)R;
    } catch (const platform::Exception&) {
    }
    return 0;
}
