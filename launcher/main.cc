// A simulator launcher: becomes the simulator configured for this deliverable,
// or says in a window why it cannot.
#include "common/program.h"
#include "common/standard_descriptors.h"
#include "launcher/launch.h"
#include "launcher/launch_config.h"

int main(int, char** argv) {
  ovra::open_standard_descriptors();
  ovra::run_program([argv] { return launcher::launch(launcher::launch_config(), argv); });
}
