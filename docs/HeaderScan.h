// The classes a public header declares, found by a small scanner rather
// than a compiler: the reference must have a page for each of them.
#pragma once

#include <string>
#include <vector>

namespace velt::docs {

struct TDeclaredClass {
    std::string QualifiedName; ///< "platform::TComponent", nested ones "platform::TA::TB"
    std::string Header;        ///< as given to ScanHeader
    int Line = 0;
    /// A /// or /** comment stands right before the declaration.
    bool HasDocComment = false;
};

/// The class and struct definitions at namespace scope and the public ones
/// nested in them. Left out: forward declarations, specializations, classes
/// of a namespace named detail and of unnamed namespaces, and everything
/// inside function bodies. Raises std::runtime_error for unbalanced braces.
std::vector<TDeclaredClass> ScanHeaderText(const std::string& Text, const std::string& Header);
/// Reads the file and scans it; raises std::runtime_error when it cannot.
std::vector<TDeclaredClass> ScanHeader(const std::string& Path, const std::string& Header);

} // namespace velt::docs
