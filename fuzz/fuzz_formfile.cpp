// The form-file reader: any text either reads or raises EReadError; what
// reads writes a text that reads again and writes the same.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "platform/core/Streaming.h"
#include "veltcore/DBGridTitleSort.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    (void)velt::TDBGridTitleSort::StaticClass(); // every component class registered
    std::string Text(reinterpret_cast<const char*>(Data), Size);
    // Database components reach outside the process (files, servers).
    if (Text.find("Database") != std::string::npos || Text.find("Session") != std::string::npos) return 0;
    std::string First;
    {
        TComponent Root(nullptr);
        try {
            TReader::ReadComponent(&Root, Text);
        } catch (const EReadError&) {
            VELT_FUZZ_CHECK(Root.ComponentCount() == 0);
            VELT_FUZZ_CHECK(!Root.IsLoading());
            return 0;
        }
        First = TWriter::WriteComponent(&Root);
    }
    TComponent Again(nullptr);
    try {
        TReader::ReadComponent(&Again, First);
    } catch (const EReadError& E) {
        std::fprintf(stderr, "written text does not read: %s\n%s", E.what(), First.c_str());
        VELT_FUZZ_CHECK(false);
    }
    std::string Second = TWriter::WriteComponent(&Again);
    if (Second != First) std::fprintf(stderr, "first:\n%s\nsecond:\n%s", First.c_str(), Second.c_str());
    VELT_FUZZ_CHECK(Second == First);
    return 0;
}
