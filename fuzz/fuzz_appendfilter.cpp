// AppendFilter: any value, operator choice, wildcards and flags give a
// well-formed condition (every literal closed, the parentheses outside
// literals balanced) or a platform exception.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "veltcore/Velt_Shared.h"

namespace {

const char* const Operators[] = {"=", "<>", "<", ">", "<=", ">=", "LIKE", "NOT LIKE", "CONTAINING",
                                 "NOT CONTAINING", "STARTING WITH", "IS NULL", "IS NOT NULL", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    uint8_t Flags = Data[0];
    const char* Op = Operators[Data[1] % (sizeof(Operators) / sizeof(*Operators))];
    // The rest: value, wildcards, target wildcards, separated by NUL bytes.
    std::vector<std::string> Parts(1);
    for (size_t I = 2; I < Size; ++I) {
        if (Data[I] == 0 && Parts.size() < 3)
            Parts.emplace_back();
        else
            Parts.back() += char(Data[I]);
    }
    Parts.resize(3);
    bool Quoted = Flags & 1;
    std::string Value = Parts[0];
    if (!Quoted) // an unquoted value goes in as it is: a number
        for (char& C : Value)
            if (!(C >= '0' && C <= '9') && C != '.' && C != '-') C = '1';
    std::string Filter = (Flags & 16) ? "(A = 1)" : "", Bool = (Flags & 32) ? "OR" : "AND";
    std::string Field = "Name", Operator = Op, Corrected;
    try {
        std::string R = velt::AppendFilter(Filter, Bool, Field, Operator, Value, Corrected, Quoted, Flags & 2,
                                           Parts[1], Parts[2], Flags & 4, Flags & 8);
        char Escape = Parts[1].size() == 3 ? Parts[1][2] : '\\';
        if (!velt_fuzz::WellFormed(R, Escape)) std::fprintf(stderr, "not well-formed: [%s]\n", R.c_str());
        VELT_FUZZ_CHECK(velt_fuzz::WellFormed(R, Escape));
    } catch (const platform::Exception&) {
    }
    return 0;
}
