// An application outside the source tree, built against an installed velt.
#include <iostream>

#include <platform/core/Streaming.h>

int main() {
    platform::TComponent Root(nullptr);
    platform::TReader::ReadComponent(&Root, "object Shop: TComponent\n  Tag = 3\nend\n");
    std::cout << Root.Name() << ": " << Root.ClassName() << " " << Root.Tag() << "\n";
    return Root.Tag() == 3 ? 0 : 1;
}
