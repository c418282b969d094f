// A one-file program built with pkg-config alone, no CMake.
#include <cstring>
#include <iostream>

#include <platform/core/Streaming.h>
#include <velt/Version.h>

int main() {
    platform::TComponent Root(nullptr);
    platform::TReader::ReadComponent(&Root, "object Till: TComponent\n  Tag = 7\nend\n");
    std::cout << Root.Name() << " " << Root.Tag() << " velt " << VELT_VERSION_STRING << " library "
              << velt::LibraryVersion() << "\n";
    // Exits with 0 only if Tag was read as 7 and the header's version text equals the library's;
    // strcmp is needed because == would compare pointers.
    return Root.Tag() == 7 && std::strcmp(velt::LibraryVersion(), VELT_VERSION_STRING) == 0 ? 0 : 1;
}
