// The source scan against GNAT's syntax check, side by side on one generated
// Ada main program: wall time and peak memory of each, as child processes.
//
// Usage: ovramake_scan_bench [megabytes (50)] [folder (/tmp)]

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct measure {
  int status = -1;
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // user and system time
  long max_rss_kib = 0;
};

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs argv in folder, its standard output sent to /dev/null when quiet.
measure run(const std::vector<std::string>& argv, const std::string& folder, bool quiet) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  double start = now();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (quiet && !std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  measure m;
  m.seconds = now() - start;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.max_rss_kib = usage.ru_maxrss;
  auto as_seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  m.cpu_seconds = as_seconds(usage.ru_utime) + as_seconds(usage.ru_stime);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::string megabytes = argc > 1 ? argv[1] : "50";
  std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::string tools = std::filesystem::absolute(argv[0]).parent_path();
  folder = std::filesystem::absolute(folder) / ("ovramake_scan_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = "mission_banc.adb";

  measure made = run({tools + "/ovramake_gen_ada", file, megabytes}, folder, false);
  measure checked = run({tools + "/ovramake_scan_file", "--check", file}, folder, false);
  if (made.status != 0 || checked.status != 0) {
    std::fprintf(stderr, "generation or structure check failed (%d, %d)\n", made.status, checked.status);
    return 1;
  }
  std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(folder) / file);

  const int rounds = 5;
  std::vector<measure> scans, gnats;
  for (int i = 0; i < rounds; ++i) {
    scans.push_back(run({tools + "/ovramake_scan_file", file}, folder, true));
    gnats.push_back(run({"gcc", "-c", "-gnats", file}, folder, false));
  }
  auto best = [](std::vector<measure> all) {
    return *std::min_element(all.begin(), all.end(),
                             [](const measure& a, const measure& b) { return a.seconds < b.seconds; });
  };
  auto median = [](std::vector<measure> all) {
    std::sort(all.begin(), all.end(),
              [](const measure& a, const measure& b) { return a.seconds < b.seconds; });
    return all[all.size() / 2].seconds;
  };
  measure scan = best(scans), gnat = best(gnats);
  long scan_rss = 0, gnat_rss = 0;
  for (int i = 0; i < rounds; ++i) {
    scan_rss = std::max(scan_rss, scans[i].max_rss_kib);
    gnat_rss = std::max(gnat_rss, gnats[i].max_rss_kib);
  }
  std::printf("file: %ju bytes, %ld cores online\n", size, ::sysconf(_SC_NPROCESSORS_ONLN));
  for (int i = 0; i < rounds; ++i) {
    std::printf(
        "round %d: scan %.3f s (cpu %.3f s, status %d), gcc -c -gnats %.3f s (cpu %.3f s, status %d)\n",
        i + 1, scans[i].seconds, scans[i].cpu_seconds, scans[i].status, gnats[i].seconds,
        gnats[i].cpu_seconds, gnats[i].status);
  }
  std::printf("best: scan %.3f s (%.0f MB/s), gcc -c -gnats %.3f s, ratio %.1fx\n", scan.seconds,
              static_cast<double>(size) / 1e6 / scan.seconds, gnat.seconds, gnat.seconds / scan.seconds);
  std::printf("median: scan %.3f s, gcc -c -gnats %.3f s, ratio %.1fx\n", median(scans), median(gnats),
              median(gnats) / median(scans));
  std::printf("peak RSS: scan %ld KiB, gcc -c -gnats %ld KiB\n", scan_rss, gnat_rss);
  std::filesystem::remove_all(folder);
  bool ok = scan.status == 0 && gnat.status == 0;
  return ok ? 0 : 1;
}
