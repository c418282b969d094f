// The BMP reader: any bytes load or raise the platform's exception; a
// picture that loads is saved and loads again the same.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/controls/Graphics.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TBitmap B;
    try {
        B.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const Exception&) {
        VELT_FUZZ_CHECK(B.Empty());
        return 0;
    }
    std::string Saved = B.SaveToBytes();
    TBitmap Again;
    Again.LoadFromBytes(Saved);
    VELT_FUZZ_CHECK(Again.Equals(B));
    return 0;
}
