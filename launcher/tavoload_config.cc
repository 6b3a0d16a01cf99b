// The tavoload deliverable: the first robot simulator.
#include "launcher/launch_config.h"

namespace launcher {

const Launch_config& launch_config() {
  static const Launch_config config{
      "/home/partoc/1ere Annee/ADA/Sources/Tavrel/tavrel.native",
      "Tavrel",
      Variant::bare_launch,
  };
  return config;
}

}  // namespace launcher
