// Form-file reading is linear in the file's size: reading one form of 80,000
// components, side by side with reading a form of 20,000 four times (the
// components are kept out of the timing). Prints
// "BENCH formfile_read_80000_vs_4x20000 ratio=<one big / four small> target=<most>".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Streaming.h"
#include "BenchSupport.h"

using namespace velt_bench;

namespace {

std::string Form(int N) {
    std::string S = "object Root: TComponent\n";
    for (int I = 0; I < N; ++I)
        S += "  object Item" + std::to_string(I) + ": TComponent\n    Tag = " + std::to_string(I) + "\n  end\n";
    return S + "end\n";
}

std::vector<std::unique_ptr<TComponent>> Roots;

void Read(const std::string& Text) {
    Roots.push_back(std::make_unique<TComponent>(nullptr));
    TReader::ReadComponent(Roots.back().get(), Text);
}

} // namespace

int main(int, char**) {
    const std::string Small = Form(20000), Big = Form(80000);
    auto C = Compare(
        5, 1,
        [&] {
            for (int I = 0; I < 4; ++I) Read(Small);
        },
        [&] { Read(Big); });
    Report("formfile_read_80000_vs_4x20000", C, 2);
    // Freeing is not what is measured here; the process ends anyway.
    for (auto& R : Roots) (void)R.release();
    return 0;
}
