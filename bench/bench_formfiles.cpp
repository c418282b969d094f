// Form-file reading is linear in the file's size: reading one form of 80,000
// components, side by side with reading a form of 20,000 four times (the
// components are kept out of the timing). Freeing a form is linear in its
// size too: freeing a form of 80,000 components (tables, their data sources,
// grids on them and plain components) side by side with freeing four of
// 20,000 (reading them is kept out of the timing). Prints
// "BENCH formfile_read_80000_vs_4x20000 ratio=<one big / four small> target=<most>"
// and "BENCH form_free_80000_vs_4x20000 ratio=... target=...".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "BenchSupport.h"

using namespace velt_bench;

namespace {

std::string Form(int N) {
    std::string S = "object Root: TComponent\n";
    for (int I = 0; I < N; ++I)
        S += "  object Item" + std::to_string(I) + ": TComponent\n    Tag = " + std::to_string(I) + "\n  end\n";
    return S + "end\n";
}

// N components on a form: each table watched by its data source, each
// source by the grid on the form that shows it.
std::string DataForm(int N) {
    std::string S = "object Root: TForm\n";
    for (int I = 0; I < N / 4; ++I) {
        std::string K = std::to_string(I);
        S += "  object T" + K + ": TTable\n    TableName = 't" + K + "'\n  end\n"
             "  object S" + K + ": TDataSource\n    DataSet = T" + K + "\n  end\n"
             "  object G" + K + ": TDBGrid\n    DataSource = S" + K + "\n  end\n"
             "  object C" + K + ": TComponent\n    Tag = " + K + "\n  end\n";
    }
    return S + "end\n";
}

std::unique_ptr<TForm> ReadForm(const std::string& Text) {
    auto F = std::make_unique<TForm>(nullptr);
    TReader::ReadComponent(F.get(), Text);
    return F;
}

// Freeing forms read beforehand; the median of Rounds rounds, each side
// going first in every other round, and the median of the rounds' ratios.
TComparison CompareFreeing(int Rounds, const std::string& Small, const std::string& Big) {
    auto FreeSmall = [&] {
        std::vector<std::unique_ptr<TForm>> Forms;
        for (int I = 0; I < 4; ++I) Forms.push_back(ReadForm(Small));
        return Seconds([&] { Forms.clear(); });
    };
    auto FreeBig = [&] {
        std::unique_ptr<TForm> Form = ReadForm(Big);
        return Seconds([&] { Form.reset(); });
    };
    return CompareTimed(Rounds, FreeSmall, FreeBig);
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
    // Freeing the read forms is not what is measured here; the process ends anyway.
    for (auto& R : Roots) (void)R.release();
    Report("form_free_80000_vs_4x20000", CompareFreeing(5, DataForm(20000), DataForm(80000)), 2);
    return 0;
}
