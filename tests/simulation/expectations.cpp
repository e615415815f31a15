#include "expectations.h"

namespace dedado::simulation {

void addExpectations(std::vector<standin::plant::Plant>& plants, const CaseReport& report,
                     const std::string& invariant) {
  (void)plants;
  (void)report;
  (void)invariant;
}

}  // namespace dedado::simulation
