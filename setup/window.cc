// The main window with its coloured progress text, the question dialog, and the
// main loop that runs the set-up sequence from a one-shot idle callback. This is
// the only file of the program that includes the toolkit.

#include "setup/window.h"

#include <gtk/gtk.h>
#include <stdio_ext.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/program.h"
#include "setup/setup_core.h"
#include "setup/ui_callbacks.h"

namespace setup {
namespace {

constexpr char log_domain[] = "setup";

/// A `wappend` gives up after this many non-blocking iterations in a row that dispatched nothing.
constexpr int max_empty_iterations = 1000;

/// At most this many further iterations handle what is still pending after the first dispatch,
/// so that a source that is always ready cannot hold the sequence.
constexpr int max_pending_iterations = 100;

/// Drops one reference to a GObject.
struct Object_unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

/// One reference to a GObject, dropped with its holder.
template <typename T>
using Object_ref = std::unique_ptr<T, Object_unref>;

/// Frees memory that GLib allocated.
struct Glib_free {
  void operator()(gpointer memory) const { g_free(memory); }
};

/// A text allocated by GLib.
using Glib_string = std::unique_ptr<gchar, Glib_free>;

/// Drops one reference to a main loop.
struct Main_loop_unref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};

/// A main loop, dropped with its holder.
using Main_loop = std::unique_ptr<GMainLoop, Main_loop_unref>;

/// A top-level window, destroyed with its holder unless the toolkit destroyed it first.
class Toplevel {
 public:
  /// Takes charge of a newly created top-level window.
  explicit Toplevel(GtkWidget* window) : widget_(window) {
    // The toolkit clears widget_ when the window is destroyed, whoever destroys it.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_widget_destroyed), &widget_);
  }
  Toplevel(const Toplevel&) = delete;
  Toplevel& operator=(const Toplevel&) = delete;
  ~Toplevel() { destroy(); }

  /// The window; null once it has been destroyed.
  GtkWidget* get() const { return widget_; }

  /// Destroys the window unless it is already gone.
  void destroy() {
    if (widget_ != nullptr) gtk_widget_destroy(widget_);
  }

 private:
  GtkWidget* widget_;
};

/// The main loop that "Fermer" and the window's end ask to stop; null outside `main`'s run of it.
struct Loop_stop {
  GMainLoop* loop = nullptr;
};

/// The tags given to one kind of text, applied in order.
using Tag_list = std::vector<GtkTextTag*>;

/// The text as valid UTF-8: the toolkit refuses anything else, so bad bytes become U+FFFD.
std::string valid_utf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  const Glib_string repaired(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return repaired.get();
}

/// The progress text of the main window: where `append` and `wappend` write.
class Progress_text {
 public:
  /// Writes into the view's buffer, and keeps the end of the text in sight in the scrolled
  /// area; keeps both alive as long as they are needed.
  Progress_text(GtkTextView* view, GtkScrolledWindow* scrolled)
      : view_(static_cast<GtkTextView*>(g_object_ref(view))),
        scrolled_(static_cast<GtkScrolledWindow*>(g_object_ref(scrolled))) {}

  /// Inserts text at the buffer's insertion point and gives it the tags, in order.
  void append(const Tag_list& tags, std::string_view text) const {
    if (!shown()) return;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view_.get());
    const std::string utf8 = valid_utf8(text);
    GtkTextIter start;
    gtk_text_buffer_get_iter_at_mark(buffer, &start, gtk_text_buffer_get_insert(buffer));
    const gint start_offset = gtk_text_iter_get_offset(&start);
    gtk_text_buffer_insert_at_cursor(buffer, utf8.data(), static_cast<gint>(utf8.size()));
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_mark(buffer, &end, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_get_iter_at_offset(buffer, &start, start_offset);
    for (GtkTextTag* tag : tags) gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
  }

  /// `append`, then runs non-blocking iterations of the main loop until the work that the
  /// insertion queued has been handled, and scrolls to the end of the text, so that the
  /// text is on screen when this returns.
  void wappend(const Tag_list& tags, std::string_view text) const {
    append(tags, text);
    // When nothing is ready at all (an empty text, the window gone), each iteration returns
    // at once, so a bounded count ends the wait in about a millisecond.
    int empty = 0;
    while (!g_main_context_iteration(nullptr, FALSE)) {
      if (++empty == max_empty_iterations) return;
    }
    run_pending();
    // The text that tells the student what to do comes last: once the view knows the new
    // height of the text, it is brought into sight, and drawn there.
    if (shown() && scroll_to_end()) run_pending();
  }

 private:
  /// Whether the view is still in the window: once the window has been destroyed its view has
  /// left it, and neither texts nor the scrolled area are seen any more.
  bool shown() const { return gtk_widget_get_parent(GTK_WIDGET(view_.get())) != nullptr; }

  /// Runs non-blocking iterations while work is pending, a bounded number of them.
  static void run_pending() {
    // One iteration handles only the sources of the highest priority that are ready: the
    // insertion spreads its work over resize, redraw and line validation, each a source of
    // its own, and the text is drawn only once all of them have run.
    for (int more = 0; more < max_pending_iterations && g_main_context_pending(nullptr); ++more) {
      g_main_context_iteration(nullptr, FALSE);
    }
  }

  /// Scrolls the text area to its bottom; whether it moved.
  bool scroll_to_end() const {
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(scrolled_.get());
    const gdouble bottom =
        std::max(gtk_adjustment_get_lower(adjustment),
                 gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment));
    if (gtk_adjustment_get_value(adjustment) == bottom) return false;
    gtk_adjustment_set_value(adjustment, bottom);
    return true;
  }

  Object_ref<GtkTextView> view_;
  Object_ref<GtkScrolledWindow> scrolled_;
};

/// The four tag lists of the progress text.
struct Tag_lists {
  Tag_list normal;
  Tag_list heading;
  Tag_list error;
  Tag_list ok;
};

/// What the idle start needs: the record, and its source's id while the source is registered.
struct Idle_start {
  const ui_callbacks* ui = nullptr;
  guint source = 0;
};

/// What the "toggled" handler of one option's button needs.
struct Option_toggle {
  int* pending = nullptr;
  int index = 0;
};

/// Writes one trace line on standard output at once. A line that cannot be written (standard
/// output on a full disk) is dropped, and the next one is tried: the window matters more.
void trace(std::string_view line) {
  try {
    ovra::print(line);
    ovra::print("\n");
    ovra::flush_stdout();
  } catch (const ovra::Sys_error&) {
    __fpurge(stdout);
    std::clearerr(stdout);
  }
}

void stop_main_loop(gpointer data) {
  const auto* stop = static_cast<Loop_stop*>(data);
  if (stop->loop != nullptr) g_main_loop_quit(stop->loop);
}

void on_window_destroy(GtkObject*, gpointer data) { stop_main_loop(data); }

void on_close_clicked(GtkButton*, gpointer data) { stop_main_loop(data); }

void on_option_toggled(GtkToggleButton* button, gpointer data) {
  const auto* option = static_cast<Option_toggle*>(data);
  if (gtk_toggle_button_get_active(button)) *option->pending = option->index;
}

void on_other_toggled(GtkToggleButton* button, gpointer data) {
  if (gtk_toggle_button_get_active(button)) *static_cast<int*>(data) = -1;
}

/// Runs the set-up sequence; false asks for the idle source to be removed.
bool idle(const ui_callbacks& ui) {
  setup_core(ui);
  return false;
}

gboolean on_main_loop_idle(gpointer data) {
  auto* start = static_cast<Idle_start*>(data);
  bool again = false;
  // No exception may cross the toolkit's C frames: one that ends the sequence is logged
  // here, and the callback then counts as having returned false.
  try {
    again = idle(*start->ui);
  } catch (...) {
    g_log(log_domain, G_LOG_LEVEL_CRITICAL, "%s: callback raised an exception", "GSourceFunc");
    again = false;
  }
  if (!again) start->source = 0;
  return again ? TRUE : FALSE;
}

/// Adds a widget to a container and shows it.
void add_shown(GtkWidget* container, GtkWidget* child) {
  gtk_container_add(GTK_CONTAINER(container), child);
  gtk_widget_show(child);
}

/// The `ask` callback: a modal question; the chosen option's index, -1 for the other answer.
int choose(const std::string& question, const std::string& other_answer,
           const std::vector<std::string>& options) {
  if (options.empty()) return -1;
  Toplevel dialog(gtk_dialog_new());
  g_object_set(dialog.get(), "title", "Question", "modal", TRUE, nullptr);
  gtk_widget_show(dialog.get());
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog.get()));
  add_shown(content, gtk_label_new(question.c_str()));

  int pending = 0;
  // The handlers point into this vector: it is sized once and never grows.
  std::vector<Option_toggle> toggles(options.size());
  auto add_button = [&](GSList* group, std::size_t index) {
    GtkWidget* button = gtk_radio_button_new_with_label(group, options[index].c_str());
    add_shown(content, button);
    toggles[index] = Option_toggle{&pending, static_cast<int>(index)};
    g_signal_connect(button, "toggled", G_CALLBACK(on_option_toggled), &toggles[index]);
    return button;
  };
  GtkWidget* first = add_button(nullptr, 0);
  for (std::size_t i = 1; i < options.size(); ++i) {
    add_button(gtk_radio_button_get_group(GTK_RADIO_BUTTON(first)), i);
  }

  GtkWidget* gap = gtk_hseparator_new();
  add_shown(content, gap);
  gtk_widget_set_size_request(gap, -1, 40);

  GtkWidget* other = gtk_radio_button_new_with_label(gtk_radio_button_get_group(GTK_RADIO_BUTTON(first)),
                                                     other_answer.c_str());
  add_shown(content, other);
  g_signal_connect(other, "toggled", G_CALLBACK(on_other_toggled), &pending);

  gtk_dialog_add_button(GTK_DIALOG(dialog.get()), GTK_STOCK_OK, GTK_RESPONSE_OK);
  gtk_dialog_add_button(GTK_DIALOG(dialog.get()), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_OK);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);

  // A declined question ends the program on the spot, the dialog still on screen.
  if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_OK) ovra::exit_program(1);
  const int answer = pending;
  dialog.destroy();
  return answer;
}

/// Creates the four tags, in priority order, and the tag list of each kind of text.
Tag_lists make_tags(GtkTextBuffer* buffer) {
  GtkTextTag* normal_tag = gtk_text_buffer_create_tag(buffer, nullptr, "size-points", 12.0, nullptr);
  GtkTextTag* title_tag = gtk_text_buffer_create_tag(buffer, nullptr, "scale", PANGO_SCALE_LARGE, "weight",
                                                     PANGO_WEIGHT_BOLD, "foreground", "blue", nullptr);
  GtkTextTag* error_tag =
      gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "red", "weight", PANGO_WEIGHT_BOLD, nullptr);
  GtkTextTag* ok_tag = gtk_text_buffer_create_tag(buffer, nullptr, "foreground", "green", "weight",
                                                  PANGO_WEIGHT_BOLD, nullptr);
  return Tag_lists{
      .normal = {normal_tag},
      .heading = {title_tag, normal_tag},
      .error = {error_tag, normal_tag},
      .ok = {ok_tag, normal_tag},
  };
}

/// The record that the set-up sequence reaches the window through.
ui_callbacks make_callbacks(const Progress_text& text, const Tag_lists& tags) {
  auto show_text = [&text, &tags](const std::string& message) { text.wappend(tags.normal, message); };
  auto show_ok = [&text, &tags] { text.wappend(tags.ok, " OK \n"); };
  auto show_error = [&text, &tags](const std::string& message) {
    text.wappend(tags.error, "\n** " + message);
  };
  return ui_callbacks{.print = show_text, .ok = show_ok, .error = show_error, .ask = choose};
}

/// The idle start, taken out of the main loop if the loop ends before it ran.
class Idle_source {
 public:
  /// Registers the start at the default idle priority.
  explicit Idle_source(const ui_callbacks& ui) : start_{.ui = &ui} {
    start_.source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_main_loop_idle, &start_, nullptr);
  }
  Idle_source(const Idle_source&) = delete;
  Idle_source& operator=(const Idle_source&) = delete;
  ~Idle_source() {
    if (start_.source != 0) g_source_remove(start_.source);
  }

 private:
  Idle_start start_;
};

}  // namespace

std::string Gtk_init_error::printed() const {
  return "Gtk_init_error(" + ovra::quoted_literal(message_) + ")";
}

void main(int& argc, char**& argv) {
  if (!gtk_init_check(&argc, &argv)) {
    throw Gtk_init_error("gtk_init_check: initialisation de GTK+ impossible");
  }
  // Declared first so that it outlives the window, whose end still reaches it.
  Loop_stop stop;

  Toplevel window(gtk_dialog_new());
  g_object_set(window.get(), "title", "Configuration Ada OVRA", "window-position", GTK_WIN_POS_CENTER,
               "width-request", 800, "height-request", 300, nullptr);
  gtk_widget_show(window.get());
  g_signal_connect(window.get(), "destroy", G_CALLBACK(on_window_destroy), &stop);
  trace("INIT-1");
  trace("INIT-2");

  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  g_object_set(scrolled, "hscrollbar-policy", GTK_POLICY_AUTOMATIC, "border-width", 10, nullptr);
  add_shown(gtk_dialog_get_content_area(GTK_DIALOG(window.get())), scrolled);
  trace("INIT-4");

  const Object_ref<GtkTextBuffer> buffer(gtk_text_buffer_new(nullptr));
  trace("INIT-4b");

  GtkWidget* view = gtk_text_view_new_with_buffer(buffer.get());
  g_object_set(view, "editable", FALSE, "cursor-visible", FALSE, nullptr);
  gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scrolled), view);
  gtk_widget_show(view);
  trace("INIT-5");

  g_object_set(view, "left-margin", 15, "right-margin", 15, nullptr);
  trace("INIT-6");

  GtkWidget* close_button = gtk_button_new_with_label("Fermer");
  add_shown(gtk_dialog_get_action_area(GTK_DIALOG(window.get())), close_button);
  g_signal_connect(close_button, "clicked", G_CALLBACK(on_close_clicked), &stop);
  trace("INIT-7");

  g_object_set(close_button, "can-default", TRUE, nullptr);
  g_object_set(close_button, "has-default", TRUE, nullptr);
  trace("INIT-8");

  const Progress_text text(GTK_TEXT_VIEW(view), GTK_SCROLLED_WINDOW(scrolled));
  trace("INIT-9");

  const Tag_lists tags = make_tags(buffer.get());
  const ui_callbacks ui = make_callbacks(text, tags);
  text.append(tags.heading, "\nScript de configuration Ada à l'OVRA\n\n");
  trace("INIT-10");

  const Idle_source start(ui);

  const Main_loop loop(g_main_loop_new(nullptr, TRUE));
  stop.loop = loop.get();
  while (g_main_loop_is_running(loop.get())) g_main_context_iteration(nullptr, TRUE);
  stop.loop = nullptr;
}

}  // namespace setup
