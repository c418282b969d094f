// What the guide's programs take on their command line: the database file
// (the first argument that is no option, by default one in the temp
// directory) and, for a program that shows a window, --picture FILE.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace example {

struct TArgs {
    std::filesystem::path Database;
    std::string Picture;   // empty: no picture wanted
};

inline TArgs ReadArgs(int argc, char** argv, const std::string& Program) {
    TArgs A;
    for (int I = 1; I < argc; ++I) {
        std::string Arg = argv[I];
        if (Arg == "--picture" && I + 1 < argc)
            A.Picture = argv[++I];
        else if (Arg.rfind("--", 0) == 0) {
            std::cerr << "usage: " << Program << " [--picture FILE.png] [DATABASE]\n";
            std::exit(2);
        } else if (A.Database.empty())
            A.Database = Arg;
    }
    if (A.Database.empty()) A.Database = std::filesystem::temp_directory_path() / (Program + ".sqlite");
    return A;
}

} // namespace example
