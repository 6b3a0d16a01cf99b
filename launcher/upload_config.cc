// The upload deliverable: the flight simulator.
#include "launcher/launch_config.h"

namespace launcher {

const Launch_config& launch_config() {
  static const Launch_config config{
      "/mnt/partoc/1ere Annee/ADA/Sources/Zoravia/zoravia.native",
      "OVRA-Air",
      Variant::guarded_launch,
  };
  return config;
}

}  // namespace launcher
