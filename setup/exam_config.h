#pragma once
// The configuration of the school's exam tools kqrun and kqbuild, carried by
// the set-up program: version names, the exam repository on the share, fixed
// names, and paths inside the repository. Nothing here touches the disk.
// The set-up program itself reads only basic_launcher: every other value and
// every operation here is offered to the exam tools and called by nothing else.

#include <array>
#include <future>
#include <optional>
#include <string>

namespace setup::exam_config {

/// The exam tools' values, in the order in which they are computed.
struct Config {
  std::string kqrun_version;             ///< "kqrun-0.9.82".
  std::string kqbuild_version;           ///< "kqbuild-0.8.6".
  double float_setting;                  ///< 15.0 * 60.0.
  std::string exam_repository;           ///< The repository's root on the share, no final "/".
  std::string kqrun_path;                ///< kqrun in the repository.
  std::string launcher_file_name;        ///< ".kqlauncher".
  std::string copy_file_name;            ///< ".kqcopy".
  std::string download_dates_file_name;  ///< ".kqdownload-dates".
  std::string dest_prefix;               ///< "Pour-".
  std::string db_prefix;                 ///< "exam-".
  std::string backups_name;              ///< "Backups".
  std::string fonts_name;                ///< "Fonts".
  std::string tools_build_dir;           ///< The tools' build folder, an absolute path.
  std::string kqrun_native;              ///< kqrun.native in the build folder.
  std::string basic_launcher;            ///< The exam launcher in the repository.
  std::string basic_launcher_source;     ///< exam_launcher.native in the build folder.
  std::string launcher_name;             ///< "start-exam".
  std::string depot_dir;                 ///< The repository's "Depot".
  std::string base_log_dir;              ///< The repository's "Logs".
  std::string log_dir_base;              ///< "Logs/3-Standard".
  std::string log_dir_init;              ///< "Logs/3-Standard/0-init".
  std::string serious_log_dir;           ///< "Logs/1-Serious".
  std::string warn_log_dir;              ///< "Logs/2-Warnings".
  std::string critical_log_dir;          ///< "Logs/0-Critical".
  std::string identity_dir;              ///< "Logs/5-Identity", a log folder.
  std::string autosave_dir;              ///< "Logs/6-Autosave".
  std::string overtime_dir;              ///< "Logs/9-Overtime".
  std::string idfile_name;               ///< ".kqidfile".
};

/// The values, computed once on first use.
const Config& config();

/// first, "/" unless first is empty or already ends in "/", then second.
std::string join_path(const std::string& first, const std::string& second);

/// The named folder under depot_dir.
std::string depot_dir_kq(const std::string& name);

/// The named folder under log_dir_base; log_dir_init without a name.
std::string log_dir_kq(const std::optional<std::string>& name = std::nullopt);

/// The named folder under identity_dir; identity_dir itself without a name.
std::string identity_dir_kq(const std::optional<std::string>& name = std::nullopt);

/// The named folder under autosave_dir.
std::string autosave_dir_kq(const std::string& name);

/// The exam's communication folder: the repository's "Com", then name.
std::string base_com(const std::string& name);

/// "Status" in the exam's communication folder.
std::string status_dir(const std::string& name);

/// "Messages" in the exam's communication folder.
std::string msg_dir(const std::string& name);

/// "Files" in the exam's communication folder.
std::string files_dir(const std::string& name);

/// The stem of an exam database's files, db_prefix + name, joined under folder when one is given.
std::string dbfile(const std::optional<std::string>& folder, const std::string& name);

/// The repository joined with dest_prefix, then name with no separator.
std::string dbdir(const std::string& name);

/// A result already completed when condition holds, else already failed with
/// std::invalid_argument carrying message.
std::future<void> myassert(bool condition, const std::string& message);

/// The local ".pag" and ".dir" paths of an exam database, then their remote
/// counterparts under dbdir(destination). Throws std::invalid_argument when the
/// remote ".pag" path has no extension to remove (a name ending in "/" or in a
/// "/" followed by dots only).
std::array<std::string, 4> local_and_remote_paths(const std::optional<std::string>& folder,
                                                  const std::string& name, const std::string& destination);

}  // namespace setup::exam_config
