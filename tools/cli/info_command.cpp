/*
 * Loads the driver module, asks it for VPI_INFO into a zeroed DriverInfo, and prints the reported
 * title, driver code, instance size, flags and banner, with the banner converted from code page
 * 437 to UTF-8. A module that fails to load, or a VPI_INFO not answered with VPI_DONE, ends with
 * EXIT_FAILED.
 */
#include "cli/info_command.h"

#include <cstring>

#include "host/module_loader.h"
#include "text/cp437.h"
#include "text/exit_codes.h"

namespace dedado::tools {

int runInfo(const std::string& modulePath, std::ostream& out, std::ostream& errors) {
  Module module(modulePath);
  if (!module.loaded()) {
    errors << "dedado: cannot load the driver module " << modulePath << ": " << module.error()
           << "\n";
    return EXIT_FAILED;
  }
  // Zeroed so that a title or banner pointer the driver leaves unset prints as (none) or as an
  // empty banner of 0 bytes.
  DriverInfo info{};
  VpiRequest request{};
  request.command = VPI_INFO;
  request.data = &info;
  const std::int32_t result = module.call(request);
  if (result != VPI_DONE) {
    errors << "dedado: VPI_INFO answered " << result << "\n";
    return EXIT_FAILED;
  }
  out << "module         " << modulePath << "\n"
      << "title          " << (info.title != nullptr ? info.title : "(none)") << "\n"
      << "driver code    " << info.driverCode << "\n"
      << "instance size  " << info.stateSize << " bytes\n"
      << "flags          " << info.infoFlag1 << ", " << info.infoFlag2 << "\n"
      << "banner (" << (info.banner != nullptr ? std::strlen(info.banner) : 0)
      << " bytes):" << cp437ToUtf8(info.banner != nullptr ? info.banner : "") << "\n";
  return out ? EXIT_PASSED : EXIT_USAGE;
}

}  // namespace dedado::tools
