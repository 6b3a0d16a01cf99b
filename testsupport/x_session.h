#pragma once
// GUI tests: a private X server, a program running in the background on it,
// and what a student does to its windows (xdotool) and sees (screenshots).

#include <sys/types.h>

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "testsupport/process.h"

namespace ovra::testing {

/// A private Xvfb that picks a free display number itself; stopped with its holder.
class X_server {
 public:
  /// Starts the server and waits until it answers; throws std::runtime_error when it does not.
  X_server();
  X_server(const X_server&) = delete;
  X_server& operator=(const X_server&) = delete;
  ~X_server();

  /// The display name, ":N".
  const std::string& display() const { return display_; }
  /// What the server wrote so far (its log), for failure messages.
  std::string log() const;

 private:
  std::string log_path() const { return log_dir_ / "xvfb.log"; }

  /// Holds the server's log; removed once the server has stopped.
  Temp_dir log_dir_{"xvfb"};
  pid_t pid_ = -1;
  std::string display_;
};

/// A program started in the background, its standard output and error going to files;
/// killed with its holder when it is still running.
class Background_program {
 public:
  /// Starts argv[0] (a path) with exactly the environment env, standard input /dev/null;
  /// standard output goes to stdout_path when given (out() then gives nothing).
  Background_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdout_path = {});
  Background_program(const Background_program&) = delete;
  Background_program& operator=(const Background_program&) = delete;
  ~Background_program();

  /// True while the program has not ended.
  bool running();
  /// Waits for the end; the exit status (128 + signal when killed), or nothing after the timeout.
  std::optional<int> wait(double timeout_seconds);
  /// What the program wrote on standard output so far.
  std::string out() const;
  /// What the program wrote on standard error so far.
  std::string err() const;

 private:
  /// Holds the program's output files; removed once the program has ended.
  Temp_dir dir_{"program"};
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string out_path_;
  std::string err_path_;
};

/// Runs xdotool with args on the display; its standard output, or nothing when it failed.
std::optional<std::string> xdotool(const std::string& display, const std::vector<std::string>& args);

/// Polls for a visible window titled exactly title whose id is not in seen, while program runs.
/// Its id, or nothing when the program ended or the timeout passed first.
std::optional<std::string> wait_for_window(const std::string& display, const std::string& title,
                                           const std::set<std::string>& seen, Background_program& program,
                                           double timeout_seconds = 30);

/// Gives the window the keyboard focus and types the keys (xdotool key names).
void type_keys(const std::string& display, const std::string& window, const std::vector<std::string>& keys);

/// Pixel counts of a picture by dominant colour.
struct Colour_counts {
  long green = 0;  ///< green well above red and blue
  long red = 0;    ///< red well above green and blue
  long blue = 0;   ///< blue well above red and green
  /// Same counts in every colour.
  bool operator==(const Colour_counts&) const = default;
  /// The counts as a test failure shows them.
  friend void PrintTo(const Colour_counts& counts, std::ostream* out) {
    *out << "green " << counts.green << ", red " << counts.red << ", blue " << counts.blue;
  }
};

/// Which way the mouse wheel turns.
enum class Wheel { up, down };

/// Moves the pointer to the middle of the window and turns the mouse wheel by clicks notches.
void turn_wheel(const std::string& display, const std::string& window, Wheel direction, int clicks);

/// Saves the window as a PNG file (ImageMagick's import) and counts its colours.
Colour_counts screenshot(const std::string& display, const std::string& window, const std::string& png_path);

/// Counts the strongly coloured pixels of a picture file (read through ImageMagick's convert).
Colour_counts count_colours(const std::string& picture_path);

/// How many pixels differ between two pictures of one size; -1 when their sizes differ.
long differing_pixels(const std::string& first_path, const std::string& second_path);

/// The size and place of a window on the screen.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

/// The window's geometry, as xdotool reports it.
Geometry window_geometry(const std::string& display, const std::string& window);

}  // namespace ovra::testing
