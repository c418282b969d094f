// The design-time package.
namespace velt {
extern const char* const DesignPackageModuleName;
const char* const DesignPackageModuleName = "veltdesign";
} // namespace velt
