/*
 * Returns the build's DEDADO_VERSION and DEDADO_BUILD_TYPE definitions, set when compiling, as C
 * strings.
 */
#include "cli/build_info.h"

namespace dedado::tools {

const char* buildVersion() {
  return DEDADO_VERSION;
}

const char* buildType() {
  return DEDADO_BUILD_TYPE;
}

}  // namespace dedado::tools
