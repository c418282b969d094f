// Named binary resources of a module (a shared library), embedded at build
// time and registered when the module is loaded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Registers Size bytes at Data as resource Name of Module, replacing one of
/// that name. The bytes are not copied: they must stay where they are until
/// the module's resources are unregistered (embedded data of the module
/// does). Module and resource names ignore ASCII case. The resource calls
/// may come from any thread: a module may be loaded on any.
void RegisterResource(const std::string& Module, const std::string& Name,
                      const unsigned char* Data, size_t Size);
/// Forgets every resource of Module, before the module is unloaded.
void UnregisterResources(const std::string& Module);
/// The resource's bytes; an empty view with no data when the module has no
/// such resource.
std::string_view FindResource(const std::string& Module, const std::string& Name);
/// As FindResource, raising Exception
/// "Resource `<name>` not found in module `<module>`." when it is missing.
std::string_view LoadResource(const std::string& Module, const std::string& Name);

} // namespace platform
