// velt-demo: loads a form file and prints its component tree with every
// published property. The full demo form comes with the components.
#include <iostream>
#include <string>

#include "platform/core/Streaming.h"

int main(int argc, char** argv) {
    std::string File = argc > 1 ? argv[1] : std::string(VELT_DEMO_DIR) + "/DemoForm.vfm";
    try {
        platform::TComponent Root(nullptr);
        platform::ReadComponentFromFile(&Root, File);
        std::cout << "Loaded " << File << ": " << Root.ComponentCount() << " components\n\n"
                  << platform::TWriter::WriteComponent(&Root);
    } catch (const std::exception& E) {
        std::cerr << "velt-demo: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
