// The wenkload deliverable: the robot-kit simulator.
#include "launcher/launch_config.h"

namespace launcher {

const Launch_config& launch_config() {
  static const Launch_config config{
      "/home/partoc/1ere Annee/ADA/Sources/WenkLego/wenksimu.native",
      "WenkSimu",
      Variant::guarded_launch,
  };
  return config;
}

}  // namespace launcher
