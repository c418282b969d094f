// Named binary resources of a module (a shared library), embedded at build
// time and registered when the module is loaded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

void RegisterResource(const std::string& Module, const std::string& Name,
                      const unsigned char* Data, size_t Size);
void UnregisterResources(const std::string& Module);
/// Empty view when the module has no such resource.
std::string_view FindResource(const std::string& Module, const std::string& Name);
/// Raises "Resource <name> not found in module <module>." when missing.
std::string_view LoadResource(const std::string& Module, const std::string& Name);

} // namespace platform
