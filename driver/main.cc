// ovramake: compiles a student's Ada main program (or runs the folder's own
// makefile) and logs the attempt.

#include "common/program.h"
#include "common/standard_descriptors.h"
#include "driver/config.h"
#include "driver/ovramake.h"

int main() {
  ovra::open_standard_descriptors();
  ovra::run_program([] {
    ovramake::config::print_banner();
    ovramake::main_sequence();
    return 0;
  });
}
