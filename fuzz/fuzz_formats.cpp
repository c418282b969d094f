// Number and date pictures: any picture (the first line) and value text (the
// rest) give text or a platform exception; a picture of valid UTF-8 writes
// valid UTF-8, and what a number picture writes it reads back as a number.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

namespace {

bool ValidUtf8(const std::string& S) {
    for (size_t I = 0; I < S.size();) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        size_t N = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
        if (N == 0 || I + N > S.size()) return false;
        for (size_t K = 1; K < N; ++K)
            if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) return false;
        I += N;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace platform;
    std::string In(reinterpret_cast<const char*>(Data), Size);
    size_t Cut = In.find('\n');
    std::string Picture = In.substr(0, Cut), Value = Cut == std::string::npos ? "" : In.substr(Cut + 1);
    // Long runs of placeholders only cost time.
    if (Picture.size() > 200 || Value.size() > 200) return 0;
    const TFormatSettings S;
    const bool Utf8 = ValidUtf8(Picture);
    try {
        TNumberFormat F(Picture);
        TDecimal D;
        double Values[] = {0.0, -0.0, 0.5, -2.675, 1234567.891, 1e300, -1e-300, NAN, INFINITY};
        for (double V : Values) {
            std::string T = F.Format(V, S);
            VELT_FUZZ_CHECK(!Utf8 || ValidUtf8(T));
            std::string Plain;
            if (F.Read(T, S, Plain)) VELT_FUZZ_CHECK(TDecimal::FromText(Plain, D));
        }
        if (TDecimal::FromText(Value, D)) {
            std::string T = F.Format(D, S);
            VELT_FUZZ_CHECK(!Utf8 || ValidUtf8(T));
        }
        std::string Plain;
        if (F.Read(Value, S, Plain)) VELT_FUZZ_CHECK(TDecimal::FromText(Plain, D));
    } catch (const Exception&) {
    }
    try {
        TDateTimeFormat F(Picture);
        using namespace std::chrono;
        for (TDateTime V : {TDateTime{}, local_days(year(2026) / 12 / 6) + hours(21) + minutes(5) + microseconds(45123)}) {
            std::string T = F.Format(V, S);
            VELT_FUZZ_CHECK(!Utf8 || ValidUtf8(T));
            TDateTime Back;
            (void)F.Read(T, S, Back);
        }
        TDateTime Back;
        (void)F.Read(Value, S, Back);
        (void)TryStrToDateTime(Value, S, Back);
    } catch (const Exception&) {
    }
    return 0;
}
