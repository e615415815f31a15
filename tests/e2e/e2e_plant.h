#pragma once
// The simulated plant the end-to-end tests run the module on, built in one place:
//   RTU1, address 7, database version 0x7724:
//     AI.FLOW.X    MSD 0x0106, analog, 25.5
//     DI.PUMP.RUN  MSD 0x0201, logical, on
//     AI.LOCK.X    MSD 0x0300, analog, 1.0, read-only: the RTU refuses every write to it
//     AI.LEVEL.X   MSD 0x0107, analog, 3.0
//   R2, address 9 (a short name), database version 3:
//     AI.LEVEL.X   MSD 0x0010, analog, 3.0
// Each test defines the gates it reads of it.

#include <memory>

#include "openbsi/network.h"
#include "support/sim_signals.h"

namespace dedado::test {

inline std::shared_ptr<standin::sim::Network> buildE2ePlant() {
  auto network = std::make_shared<standin::sim::Network>();
  standin::sim::RtuConfig rtu1;
  rtu1.name = "RTU1";
  rtu1.address = 7;
  rtu1.dbVersion = 0x7724;
  rtu1.signals = {
      simSignal("AI.FLOW.X", 0x0106, true, 25.5F), simSignal("DI.PUMP.RUN", 0x0201, false, 1.0F),
      simSignal("AI.LOCK.X", 0x0300, true, 1.0F), simSignal("AI.LEVEL.X", 0x0107, true, 3.0F)};
  rtu1.signals[2].readOnly = true;
  standin::sim::RtuConfig r2;
  r2.name = "R2";
  r2.address = 9;
  r2.dbVersion = 3;
  r2.signals = {simSignal("AI.LEVEL.X", 0x0010, true, 3.0F)};
  network->addRtu(rtu1);
  network->addRtu(r2);
  return network;
}

}  // namespace dedado::test
