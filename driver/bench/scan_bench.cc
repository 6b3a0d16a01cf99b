// The source scan against GNAT's syntax check, side by side on one generated
// Ada main program: wall time and peak memory of each, as child processes.
// Then the scan alone over files of one long line of each shape (a comment, a
// string, blanks, dashes without line end...) beside a correct program of the
// same size: its time and memory must not depend on how the bytes are cut in lines.
//
// Usage: ovramake_scan_bench [megabytes (50)] [folder (/tmp)] [shape megabytes (20)]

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
  // A child would write out the parent's pending output again when it reopens stdout.
  std::fflush(stdout);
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

measure best_of(const std::vector<measure>& all) {
  return *std::min_element(all.begin(), all.end(),
                           [](const measure& a, const measure& b) { return a.seconds < b.seconds; });
}

long most_rss(const std::vector<measure>& all) {
  long most = 0;
  for (const measure& m : all) most = std::max(most, m.max_rss_kib);
  return most;
}

// The scan's targets on a file of one long line: within 3 times the time of its
// reference shape, and within 8 MB of peak memory.
constexpr double time_ratio_target = 3.0;
constexpr long rss_target_kib = 8000 * 1000 / 1024;

struct shape_result {
  std::string shape;
  std::uintmax_t size = 0;
  measure best;
  long rss_kib = 0;
};

// Generates a file of each shape in folder and scans it a few times. Gives
// false when a run fails; prints the table, and clears targets_met when a
// shape misses a target.
bool measure_shapes(const std::string& tools, const std::string& folder, const std::string& megabytes,
                    bool& targets_met) {
  // Each shape with the shape it is compared with: a correct program, or for
  // dashes a line of as many Other tokens. The line of plus signs, far denser in
  // tokens than a program, is only the dashes' reference: its own ratio is shown, not held to a target.
  struct compared {
    std::string shape, reference;
    bool time_target;
  };
  const std::vector<compared> shapes = {
      {"program", "program", true}, {"comment", "program", true},    {"comment_no_eol", "program", true},
      {"string", "program", true},  {"quotes_odd", "program", true}, {"quotes_even", "program", true},
      {"blanks", "program", true},  {"plus", "program", false},      {"dashes", "plus", true}};
  const int rounds = 3;
  std::vector<shape_result> results;
  for (const compared& c : shapes) {
    const std::string& shape = c.shape;
    const std::string file = shape + ".adb";
    measure made = run({tools + "/ovramake_gen_ada", file, megabytes, shape}, folder, true);
    if (made.status != 0) {
      std::fprintf(stderr, "generation of %s failed (%d)\n", shape.c_str(), made.status);
      return false;
    }
    std::vector<measure> scans;
    for (int i = 0; i < rounds; ++i)
      scans.push_back(run({tools + "/ovramake_scan_file", file}, folder, true));
    shape_result r{shape, std::filesystem::file_size(std::filesystem::path(folder) / file), best_of(scans),
                   most_rss(scans)};
    std::filesystem::remove(std::filesystem::path(folder) / file);
    for (const measure& m : scans) {
      if (m.status != 0) {
        std::fprintf(stderr, "scan of %s failed (%d)\n", shape.c_str(), m.status);
        return false;
      }
    }
    results.push_back(r);
  }
  auto result_of = [&](const std::string& shape) {
    return *std::find_if(results.begin(), results.end(),
                         [&](const shape_result& r) { return r.shape == shape; });
  };
  std::printf("\none line of each shape, best of %d scans:\n", rounds);
  std::printf("%-16s %10s %9s %8s %-9s %12s\n", "shape", "bytes", "time (s)", "ratio", "(to)",
              "peak RSS KiB");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const shape_result& r = results[i];
    const shape_result reference = result_of(shapes[i].reference);
    double ratio = r.best.seconds / reference.best.seconds;
    bool ok = (!shapes[i].time_target || ratio <= time_ratio_target) && r.rss_kib <= rss_target_kib;
    if (!ok) targets_met = false;
    std::printf("%-16s %10ju %9.3f %7.2fx %-9s %12ld%s\n", r.shape.c_str(), r.size, r.best.seconds, ratio,
                ("(" + shapes[i].reference + ")").c_str(), r.rss_kib, ok ? "" : "  over target");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string megabytes = argc > 1 ? argv[1] : "50";
  std::string folder = argc > 2 ? argv[2] : "/tmp";
  std::string shape_megabytes = argc > 3 ? argv[3] : "20";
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
  auto median = [](std::vector<measure> all) {
    std::sort(all.begin(), all.end(),
              [](const measure& a, const measure& b) { return a.seconds < b.seconds; });
    return all[all.size() / 2].seconds;
  };
  measure scan = best_of(scans), gnat = best_of(gnats);
  long scan_rss = most_rss(scans), gnat_rss = most_rss(gnats);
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
  std::filesystem::remove(std::filesystem::path(folder) / file);

  // The scan must stay far ahead of the compiler's own syntax check, in little memory.
  bool targets_met =
      scan.status == 0 && gnat.status == 0 && gnat.seconds >= 20 * scan.seconds && scan_rss <= rss_target_kib;
  bool shapes_ran = measure_shapes(tools, folder, shape_megabytes, targets_met);
  std::filesystem::remove_all(folder);
  if (shapes_ran) std::printf("targets %s\n", targets_met ? "met" : "missed");
  return shapes_ran && targets_met ? 0 : 1;
}
