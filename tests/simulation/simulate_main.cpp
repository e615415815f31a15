// dedado_simulate: seeded simulation runs of the driver module (see campaign.h).

#include "campaign.h"

int main(int argc, char** argv) {
  return dedado::simulation::campaignMain(argc, argv);
}
