#pragma once
// The stand-ins as every test, harness and run starts them: an empty host, the scripted OpenBSI
// backend with nothing queued, the test clock on, no pauses or window messages recorded. No
// GoogleTest here: the fuzz harnesses and the simulation reset through it as the fixtures do.

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "openbsi/scripted.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

namespace dedado::test {

void resetStandins();

}  // namespace dedado::test
