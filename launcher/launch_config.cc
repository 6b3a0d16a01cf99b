// The four launcher deliverables; each is built with LAUNCHER_DELIVERABLE set
// to its own row's position.
#include "launcher/launch_config.h"

#ifndef LAUNCHER_DELIVERABLE
#error "LAUNCHER_DELIVERABLE must name the deliverable's row"
#endif

namespace launcher {
namespace {

const Launch_config deliverables[] = {
    // upload: the flight simulator
    {"/mnt/partoc/1ere Annee/ADA/Sources/Zoravia/zoravia.native", "OVRA-Air", Variant::guarded_launch},
    // tavoload: the first robot simulator
    {"/home/partoc/1ere Annee/ADA/Sources/Tavrel/tavrel.native", "Tavrel", Variant::bare_launch},
    // meskload: the second robot simulator
    {"/home/partoc/1ere Annee/ADA/Sources/Mesquel/mesquel.native", "Mesquel", Variant::bare_launch},
    // wenkload: the robot-kit simulator
    {"/home/partoc/1ere Annee/ADA/Sources/WenkLego/wenksimu.native", "WenkSimu", Variant::guarded_launch},
};

}  // namespace

const Launch_config& launch_config() { return deliverables[LAUNCHER_DELIVERABLE]; }

}  // namespace launcher
