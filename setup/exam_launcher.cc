#include "setup/exam_launcher.h"

#include <unistd.h>

#include "common/error.h"
#include "common/shell.h"
#include "setup/startup_values.h"

namespace setup {

bool install_exam_launcher(const ui_callbacks& ui) {
  const Startup_values& v = startup_values();
  return install_exam_launcher(ui, v.basic_launcher, v.launcher);
}

bool install_exam_launcher(const ui_callbacks& ui, const std::string& source, const std::string& target) {
  // A missing old copy, or one that cannot go, is no reason not to try the copy.
  ::unlink(target.c_str());
  try {
    const int status = ovra::run_shell("/bin/cp \"" + ovra::shell_quote(source) + "\" \"" +
                                       ovra::shell_quote(target) + "\"");
    if (status != 0) throw ovra::Failure("return code = " + std::to_string(status));
    return true;
  } catch (const ovra::Error& error) {
    ui.error("Le launcher d'examen n'est pas installé :\n" + error.printed() + "\n\n");
    return false;
  }
}

}  // namespace setup
