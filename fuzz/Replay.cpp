// Feeds every file named on the command line (folders: every file in them,
// in name order) to the target's entry function, as the fuzzer would.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> Files;
    for (int I = 1; I < argc; ++I) {
        std::filesystem::path P(argv[I]);
        if (std::filesystem::is_directory(P)) {
            for (auto& E : std::filesystem::directory_iterator(P))
                if (E.is_regular_file()) Files.push_back(E.path());
        } else {
            Files.push_back(P);
        }
    }
    std::sort(Files.begin(), Files.end());
    if (Files.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (auto& F : Files) {
        std::ifstream In(F, std::ios::binary);
        std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    }
    std::printf("%zu inputs replayed\n", Files.size());
    return 0;
}
