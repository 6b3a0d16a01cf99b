/*
 * Computes, once, a fixed table of names and paths for the exam tools, then derives further paths
 * from it by joining strings. compute_config fills the fields in order, and each path is built
 * from fields set before it; config keeps the result in a function-local static. The path
 * functions read that table through config and join with join_path, so none of them touches the
 * disk. local_and_remote_paths chains dbfile, dbdir, last_component and chop_extension to pair an
 * exam database's local files with their remote ones.
 */
#include "setup/exam_config.h"

#include <stdexcept>

namespace setup::exam_config {
namespace {

Config compute_config() {
  Config c;
  c.kqrun_version = "kqrun-0.9.82";
  c.kqbuild_version = "kqbuild-0.8.6";
  // Stored as the product, 900.0.
  c.float_setting = 15.0 * 60.0;
  c.exam_repository = "/mnt/partoc/4eme Annee Ravix/Exam-Repository";
  // Each join reads fields already filled: exam_repository must be set before this line, and
  // tools_build_dir before kqrun_native.
  c.kqrun_path = join_path(c.exam_repository, "kqrun");
  c.launcher_file_name = ".kqlauncher";
  c.copy_file_name = ".kqcopy";
  c.download_dates_file_name = ".kqdownload-dates";
  c.dest_prefix = "Pour-";
  c.db_prefix = "exam-";
  c.backups_name = "Backups";
  c.fonts_name = "Fonts";
  // Where the tools are built on a developer's machine; nothing here reads what is built from it.
  c.tools_build_dir = "/usr/local/src/kqtools/_build";
  c.kqrun_native = join_path(c.tools_build_dir, "kqrun.native");
  c.basic_launcher = join_path(c.exam_repository, "exam-launcher");
  c.basic_launcher_source = join_path(c.tools_build_dir, "exam_launcher.native");
  c.launcher_name = "start-exam";
  c.depot_dir = join_path(c.exam_repository, "Depot");
  c.base_log_dir = join_path(c.exam_repository, "Logs");
  c.log_dir_base = join_path(c.base_log_dir, "3-Standard");
  c.log_dir_init = join_path(c.log_dir_base, "0-init");
  c.serious_log_dir = join_path(c.base_log_dir, "1-Serious");
  c.warn_log_dir = join_path(c.base_log_dir, "2-Warnings");
  c.critical_log_dir = join_path(c.base_log_dir, "0-Critical");
  c.identity_dir = join_path(c.base_log_dir, "5-Identity");
  c.autosave_dir = join_path(c.base_log_dir, "6-Autosave");
  c.overtime_dir = join_path(c.base_log_dir, "9-Overtime");
  c.idfile_name = ".kqidfile";
  return c;
}

/// The text after the last "/" of path (the whole path when it holds none).
std::string last_component(const std::string& path) {
  // "a/b/c.pag" gives "c.pag", and a path ending in "/" gives "".
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// path without its extension: from the last "." of its last component, when
/// something other than dots stands before that "." in the component.
std::string chop_extension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto start = slash == std::string::npos ? 0 : slash + 1;
  // Only a dot inside the last component counts: in "x.d/f" the dot at index 1 lies before start
  // 4, so the call throws.
  const auto dot = path.rfind('.');
  if (dot != std::string::npos && dot >= start) {
    // Something other than a dot must stand before the dot: ".pag" and "..x" throw, "exam-n.pag"
    // gives "exam-n", and "a.b.c" gives "a.b".
    for (auto i = start; i < dot; ++i) {
      if (path[i] != '.') return path.substr(0, dot);
    }
  }
  throw std::invalid_argument("chop_extension: no extension in " + path);
}

}  // namespace

const Config& config() {
  // A function-local static is initialised once, even under concurrent first calls, and lives
  // until the program ends, so the returned reference stays valid.
  static const Config values = compute_config();
  return values;
}

std::string join_path(const std::string& first, const std::string& second) {
  // "" and "x" give "x", while "a/" and "a" both give "a/x"; second is taken as it is, so "a" and
  // "/x" give "a//x".
  if (first.empty() || first.back() == '/') return first + second;
  return first + "/" + second;
}

std::string depot_dir_kq(const std::string& name) { return join_path(config().depot_dir, name); }

std::string log_dir_kq(const std::optional<std::string>& name) {
  // log_dir_init is "0-init" under log_dir_base, so a call without a name gives the same path as
  // log_dir_kq("0-init").
  return name ? join_path(config().log_dir_base, *name) : config().log_dir_init;
}

std::string identity_dir_kq(const std::optional<std::string>& name) {
  return name ? join_path(config().identity_dir, *name) : config().identity_dir;
}

std::string autosave_dir_kq(const std::string& name) { return join_path(config().autosave_dir, name); }

std::string base_com(const std::string& name) {
  return join_path(join_path(config().exam_repository, "Com"), name);
}

std::string status_dir(const std::string& name) { return join_path(base_com(name), "Status"); }

std::string msg_dir(const std::string& name) { return join_path(base_com(name), "Messages"); }

std::string files_dir(const std::string& name) { return join_path(base_com(name), "Files"); }

std::string dbfile(const std::optional<std::string>& folder, const std::string& name) {
  const std::string stem = config().db_prefix + name;
  return folder ? join_path(*folder, stem) : stem;
}

std::string dbdir(const std::string& name) {
  // The name is appended, not joined: for "d" this gives the repository path followed by
  // "/Pour-d".
  return join_path(config().exam_repository, config().dest_prefix) + name;
}

std::future<void> myassert(bool condition, const std::string& message) {
  std::promise<void> result;
  if (condition) {
    // The future is ready at once either way; a failure is seen only when get() is called, and
    // get() rethrows the invalid_argument.
    result.set_value();
  } else {
    result.set_exception(std::make_exception_ptr(std::invalid_argument(message)));
  }
  return result.get_future();
}

std::array<std::string, 4> local_and_remote_paths(const std::optional<std::string>& folder,
                                                  const std::string& name, const std::string& destination) {
  const std::string stem = dbfile(folder, name);
  std::string local_pag = stem + ".pag";
  std::string local_dir = stem + ".dir";
  // With folder "f", name "n" and destination "d": the local paths are "f/exam-n.pag" and
  // "f/exam-n.dir", and the remote ones end in "Pour-d/exam-n.pag" and "Pour-d/exam-n.dir"; the
  // folder is dropped, since only the last component goes remote.
  std::string remote_pag = join_path(dbdir(destination), last_component(local_pag));
  std::string remote_dir = chop_extension(remote_pag) + ".dir";
  return {std::move(local_pag), std::move(local_dir), std::move(remote_pag), std::move(remote_dir)};
}

}  // namespace setup::exam_config
