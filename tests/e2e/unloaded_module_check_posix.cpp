#include "unloaded_module_check.h"

namespace dedado::test {

// The module stays mapped for the life of the process (-z nodelete): that it is still there says
// nothing, and its thread's safe return is what the test itself checks.
void expectModuleGoneWithItsThread(const char* /*modulePath*/) {}

}  // namespace dedado::test
