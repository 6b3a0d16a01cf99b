/*
 * Starts an Xvfb server, learns the display it chose through a pipe, and waits until xdpyinfo
 * answers on it. Programs under test run in the background with their output in files, while their
 * exit status is polled without blocking. Their windows are driven by xdotool runs that get the
 * display through DISPLAY: searching by title, typing, turning the wheel and reading geometry.
 * ImageMagick's import and convert take screenshots and turn pictures into PPM, so that strongly
 * coloured pixels can be counted or two pictures compared pixel by pixel.
 */
#include "testsupport/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testsupport/process.h"

namespace ovra::testing {
namespace {

using Clock = std::chrono::steady_clock;

/// Pause between two probes of a poll loop.
constexpr auto poll_interval = std::chrono::milliseconds(20);

// Fractional seconds work too: 0.5 becomes half a second of steady_clock time.
Clock::time_point deadline_after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

/// Opens path for writing (created, truncated); throws on failure.
int open_output(const std::string& path) {
  // O_CLOEXEC keeps this descriptor out of other programs; the copies that dup2 makes in a child
  // carry no such flag, so they survive its exec.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

/// In a forked child: standard input from /dev/null, output and error to the given descriptors.
void redirect_standard_streams(int out_fd, int err_fd) {
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
}

/// Reads one line from fd within the deadline; empty when none came.
std::string read_line(int fd, Clock::time_point deadline) {
  std::string line;
  // The extra millisecond keeps the poll timeout above zero when less than a millisecond is left.
  // A timeout or poll error loops back to the deadline test, while end of file or a read error
  // gives up; a line not ended by a newline is treated as none.
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

/// Skips blanks and comments of a PPM header, then reads one decimal number.
long ppm_number(const std::string& data, std::size_t& at) {
  // A '#' comment runs to the end of its line; on leaving this loop, at is on the number's first
  // character.
  while (at < data.size()) {
    if (data[at] == '#') {
      while (at < data.size() && data[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
      ++at;
    } else {
      break;
    }
  }
  long value = 0;
  bool any = false;
  while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
    value = value * 10 + (data[at++] - '0');
    any = true;
  }
  // Throws when no digit follows, for example at the end of the data.
  if (!any) throw std::runtime_error("bad PPM header");
  return value;
}

/// A picture's pixels, 8 bits a channel, red, green and blue, row after row.
struct Picture {
  long width = 0, height = 0;
  std::string ppm;         ///< the whole binary PPM
  std::size_t pixels = 0;  ///< where the pixels start in it
  // Pixel i starts 3*i bytes into the pixels: in a 10-wide picture, x=2, y=1 is i=12, at
  // pixels+36.
  const unsigned char* pixel(long i) const {
    return reinterpret_cast<const unsigned char*>(ppm.data() + pixels + static_cast<std::size_t>(i) * 3);
  }
};

/// Reads a picture file through ImageMagick's convert.
Picture read_picture(const std::string& path) {
  auto result = ovra::testing::run({"convert", path, "-depth", "8", "ppm:-"});
  if (result.status != 0) throw std::runtime_error("convert failed: " + result.err);
  Picture picture;
  picture.ppm = std::move(result.out);
  const std::string& data = picture.ppm;
  // Only the binary "P6" form is accepted, since the pixels are read as raw bytes.
  if (data.rfind("P6", 0) != 0) throw std::runtime_error("not a binary PPM");
  std::size_t at = 2;
  picture.width = ppm_number(data, at);
  picture.height = ppm_number(data, at);
  // A maximum of 255 means each channel is one byte.
  if (ppm_number(data, at) != 255) throw std::runtime_error("PPM not 8 bits deep");
  // Exactly one whitespace byte separates the maximum value from the pixels.
  picture.pixels = at + 1;
  // For example, 1280x1024 needs 3,932,160 pixel bytes after the header.
  if (data.size() < picture.pixels + static_cast<std::size_t>(picture.width * picture.height * 3)) {
    throw std::runtime_error("short PPM");
  }
  return picture;
}

}  // namespace

X_server::X_server() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int log_fd = open_output(log_path());
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // When the pipe's write end already is descriptor 3, dup2 onto itself would keep its
    // close-on-exec flag, so fcntl clears the flag instead.
    redirect_standard_streams(log_fd, log_fd);
    // The server writes the display number it chose on descriptor 3.
    if (fds[1] == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(fds[1], 3);
    }
    // -noreset: the server would otherwise reset whenever its last client leaves (the
    // probe below, each xdotool run), refusing whoever connects meanwhile.
    ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1280x1024x24", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  ::close(log_fd);
  // One 30 s deadline covers both reading the number and the xdpyinfo probes.
  const auto deadline = deadline_after(30);
  // The parent has closed its write end, so a server that dies without writing ends the read at
  // end of file, giving an empty number.
  const std::string number = read_line(fds[0], deadline);
  ::close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  // A reported "1" becomes ":1".
  display_ = ":" + number;
  ovra::testing::Run_options options;
  options.env["DISPLAY"] = display_;
  options.timeout_seconds = 10;
  while (ovra::testing::run({"xdpyinfo"}, options).status != 0) {
    if (Clock::now() > deadline) throw std::runtime_error("Xvfb does not answer on " + display_);
    std::this_thread::sleep_for(poll_interval);
  }
}

// Empty when the log cannot be read.
std::string X_server::log() const { return ovra::testing::read_file(log_path()).value_or(""); }

// SIGTERM, then a wait that retries when a signal interrupts it, so the server is reaped.
X_server::~X_server() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

Background_program::Background_program(const std::vector<std::string>& argv,
                                       const std::map<std::string, std::string>& env,
                                       const std::string& stdout_path) {
  // Given a stdout_path, output goes there and out_path_ stays empty, so out() then gives "".
  if (stdout_path.empty()) out_path_ = dir_ / "out";
  err_path_ = dir_ / "err";
  const int out_fd = open_output(stdout_path.empty() ? out_path_ : stdout_path);
  const int err_fd = open_output(err_path_);
  // execve takes no PATH search and no inherited environment: argv[0] must be a path, and the
  // child sees only env. The pointer arrays are built before fork so the child only redirects and
  // execs.
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  for (auto& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> env_pointers;
  for (auto& e : entries) env_pointers.push_back(e.data());
  env_pointers.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // SIGPIPE goes back to its default, since an ignored signal would stay ignored across exec.
    redirect_standard_streams(out_fd, err_fd);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  ::close(out_fd);
  ::close(err_fd);
}

// A program still running is killed and reaped, waiting at most 30 s.
Background_program::~Background_program() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    wait(30);
  }
}

// status_ caches the result once reaped; WNOHANG returns 0 while the child runs. Exit code 3 gives
// 3, and death by SIGKILL (9) gives 137.
bool Background_program::running() {
  if (status_) return false;
  int status;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done != pid_) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

// Polls every 20 ms; nullopt means the deadline passed and the program still runs.
std::optional<int> Background_program::wait(double timeout_seconds) {
  const auto deadline = deadline_after(timeout_seconds);
  while (running()) {
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(poll_interval);
  }
  return status_;
}

std::string Background_program::out() const {
  return out_path_.empty() ? "" : ovra::testing::read_file(out_path_).value_or("");
}

std::string Background_program::err() const { return ovra::testing::read_file(err_path_).value_or(""); }

// Any nonzero status gives nullopt; the output comes back as xdotool wrote it, newlines included.
std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ovra::testing::Run_options options;
  options.env["DISPLAY"] = display;
  options.timeout_seconds = 30;
  const auto result = ovra::testing::run(argv, options);
  if (result.status != 0) return std::nullopt;
  return result.out;
}

// The title is anchored at both ends, so only a whole-title match counts. seen lets a caller skip
// windows it already has, for instance to wait for a second window with the same title. The search
// stops early once the program exits.
std::optional<std::string> wait_for_window(const std::string& display, const std::string& title,
                                           const std::set<std::string>& seen, Background_program& program,
                                           double timeout_seconds) {
  const auto deadline = deadline_after(timeout_seconds);
  while (program.running() && Clock::now() < deadline) {
    // xdotool fails when nothing matches; its output is one id a line.
    if (const auto found = xdotool(display, {"search", "--onlyvisible", "--name", "^" + title + "$"})) {
      std::istringstream ids(*found);
      for (std::string id; ids >> id;) {
        if (!seen.contains(id)) return id;
      }
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return std::nullopt;
}

// windowfocus --sync waits until the window has focus before any key goes out; --clearmodifiers
// releases modifiers held at the time; keys go 20 ms apart. Throws when xdotool fails.
void type_keys(const std::string& display, const std::string& window, const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"windowfocus",      "--sync",  window, "key",
                                   "--clearmodifiers", "--delay", "20"};
  args.insert(args.end(), keys.begin(), keys.end());
  if (!xdotool(display, args)) throw std::runtime_error("xdotool could not type into window " + window);
}

Colour_counts screenshot(const std::string& display, const std::string& window, const std::string& png_path) {
  // Shot into a private file first: two test runs may share the kept picture's path.
  const Temp_dir shot_dir("shot");
  const std::string shot = shot_dir / "window.png";
  ovra::testing::Run_options options;
  options.env["DISPLAY"] = display;
  const auto result = ovra::testing::run({"import", "-window", window, shot}, options);
  if (result.status != 0) throw std::runtime_error("import failed: " + result.err);
  const Colour_counts counts = count_colours(shot);
  // Copying to a name that holds this process's id and then renaming means a reader of png_path
  // sees either the earlier picture or the whole new one.
  const std::string partial = png_path + ".part" + std::to_string(::getpid());
  std::filesystem::copy_file(shot, partial, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(partial, png_path);
  return counts;
}

Colour_counts count_colours(const std::string& picture_path) {
  const Picture picture = read_picture(picture_path);
  Colour_counts counts;
  // Text drawn in "green" (0,128,0), "red" and "blue" keeps the other two channels near zero
  // at the glyphs' cores; anti-aliased edges and the grey theme do not.
  for (long i = 0; i < picture.width * picture.height; ++i) {
    const auto* p = picture.pixel(i);
    const int r = p[0], g = p[1], b = p[2];
    // (0,128,0) and (20,100,30) count as green; mid grey (128,128,128) counts as none.
    if (g >= 96 && r <= 48 && b <= 48) ++counts.green;
    if (r >= 160 && g <= 48 && b <= 48) ++counts.red;
    if (b >= 160 && r <= 48 && g <= 48) ++counts.blue;
  }
  return counts;
}

long differing_pixels(const std::string& first_path, const std::string& second_path) {
  const Picture first = read_picture(first_path);
  const Picture second = read_picture(second_path);
  // -1 when the sizes differ; otherwise the count of pixels whose three bytes differ.
  if (first.width != second.width || first.height != second.height) return -1;
  long differing = 0;
  for (long i = 0; i < first.width * first.height; ++i) {
    if (std::memcmp(first.pixel(i), second.pixel(i), 3) != 0) ++differing;
  }
  return differing;
}

void turn_wheel(const std::string& display, const std::string& window, Wheel direction, int clicks) {
  const Geometry geometry = window_geometry(display, window);
  // Buttons 4 and 5 are the wheel turned up and down. One xdotool run sends the move and the
  // clicks in order on one connection: waiting for the move (--sync) would wait for ever when the
  // pointer is already there.
  const std::string button = direction == Wheel::up ? "4" : "5";
  // The pointer goes to half the width and a third of the height, relative to the window: 400,200
  // in an 800x600 window. Clicks go 50 ms apart.
  const std::vector<std::string> args = {"mousemove",
                                         "--window",
                                         window,
                                         std::to_string(geometry.width / 2),
                                         std::to_string(geometry.height / 3),
                                         "click",
                                         "--repeat",
                                         std::to_string(clicks),
                                         "--delay",
                                         "50",
                                         button};
  if (!xdotool(display, args)) throw std::runtime_error("xdotool could not turn the wheel over the window");
}

Geometry window_geometry(const std::string& display, const std::string& window) {
  const auto shell = xdotool(display, {"getwindowgeometry", "--shell", window});
  if (!shell) throw std::runtime_error("no geometry for window " + window);
  Geometry geometry;
  std::istringstream lines(*shell);
  // Reads NAME=value lines; fields that never appear keep Geometry's defaults.
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    const int value = std::stoi(line.substr(eq + 1));
    if (name == "X") geometry.x = value;
    if (name == "Y") geometry.y = value;
    if (name == "WIDTH") geometry.width = value;
    if (name == "HEIGHT") geometry.height = value;
  }
  return geometry;
}

}  // namespace ovra::testing
