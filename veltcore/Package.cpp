// The run-time package: its module name, under which its resources register.
namespace velt {
extern const char* const PackageModuleName;
const char* const PackageModuleName = "veltcore";
} // namespace velt
