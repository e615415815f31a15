/*
 * Supplies the shared pause step through the platform's Sleep.
 */
#include "serial/serial_line.h"

#include "outside/platform.h"

namespace dedado {

std::int32_t SerialLine::ComSleep(std::uint32_t milliseconds) {
  Sleep(milliseconds);
  return COM_DONE;
}

}  // namespace dedado
