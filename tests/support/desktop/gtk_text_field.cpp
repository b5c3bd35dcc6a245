/*
 * Runs a GTK window with one entry on its own thread and lets other threads use it through
 * blocking calls. The constructor returns once the window has been presented; after that each
 * access to a widget is queued to the GTK thread by Gtk::run, which waits for the answer. The
 * destructor ends the main loop the same way and then joins the thread.
 */
#include "support/desktop/gtk_text_field.h"
#include "support/time_scale.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <thread>

namespace orvane::test {

struct GtkTextField::Gtk {
  std::thread thread;
  GtkWidget* window = nullptr;
  GtkWidget* entry = nullptr;

  // Runs `work` on the GTK thread and waits for its answer.
  template <class F>
  auto run(F work) -> decltype(work()) {
    using R = decltype(work());
    // The task can live on this stack, and work can capture locals by reference, because
    // result.get() blocks until the callback has run. Calling run on the GTK thread itself would
    // therefore wait forever.
    std::packaged_task<R()> task(std::move(work));
    auto result = task.get_future();
    g_idle_add(
        [](gpointer data) -> gboolean {
          (*static_cast<std::packaged_task<R()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        &task);
    return result.get();
  }
};

GtkTextField::GtkTextField() : gtk_(std::make_unique<Gtk>()) {
  std::promise<void> ready;
  gtk_->thread = std::thread([gtk = gtk_.get(), &ready] {
    gtk_init(nullptr, nullptr);
    gtk->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk->entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(gtk->window), gtk->entry);
    gtk_window_set_title(GTK_WINDOW(gtk->window), "Orvane paste target");
    // Large enough for Total Recall to capture, which passes over tiny windows.
    gtk_window_set_default_size(GTK_WINDOW(gtk->window), 260, 130);
    gtk_widget_show_all(gtk->window);
    gtk_window_present(GTK_WINDOW(gtk->window));
    // Work queued between this and gtk_main is not lost: idle callbacks stay in the main context
    // until the loop runs them.
    ready.set_value();
    gtk_main();
  });
  ready.get_future().wait();
}

GtkTextField::~GtkTextField() {
  gtk_->run([gtk = gtk_.get()] {
    gtk_widget_destroy(gtk->window);
    gtk_main_quit();
  });
  gtk_->thread.join();
}

bool GtkTextField::focused() {
  // Polls another process (the window manager), not a timer of our own.
  for (int i = 0; i < 500; ++i) {
    // Asks again on each try, 500 times with 10 ms between, so about 5 s of sleeping before it
    // gives up.
    if (gtk_->run([gtk = gtk_.get()] {
          gtk_window_present(GTK_WINDOW(gtk->window));
          return gtk_window_has_toplevel_focus(GTK_WINDOW(gtk->window)) && gtk_widget_has_focus(gtk->entry);
        }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string GtkTextField::text_when(const std::string& expected, std::chrono::milliseconds limit) {
  const auto deadline = deadline_after(limit);
  std::string text;
  while (true) {
    text = gtk_->run([gtk = gtk_.get()] { return std::string(gtk_entry_get_text(GTK_ENTRY(gtk->entry))); });
    if (text == expected || std::chrono::steady_clock::now() >= deadline) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void GtkTextField::clear() {
  gtk_->run([gtk = gtk_.get()] { gtk_entry_set_text(GTK_ENTRY(gtk->entry), ""); });
}

// Offsets count characters, not bytes: holding "abcd" with 1 and 3 selects "bc".
void GtkTextField::hold(const std::string& text, int selection_start, int selection_end) {
  gtk_->run([gtk = gtk_.get(), &text, selection_start, selection_end] {
    gtk_entry_set_text(GTK_ENTRY(gtk->entry), text.c_str());
    gtk_editable_select_region(GTK_EDITABLE(gtk->entry), selection_start, selection_end);
  });
}

}  // namespace orvane::test
