#include "platform_linux/stopped_pages_message.h"

#include <utility>

namespace orvane::platform::linux_desktop {

namespace stopped_pages_message {

constexpr gint kReload = 1;
constexpr gint kQuit = 2;

constexpr const char* kTitle = "Orvane：页面已停止";
constexpr const char* kRole = "orvane-pages-stopped";  // WM_WINDOW_ROLE, which tells it from the main window
constexpr const char* kHeadline = "页面多次意外退出，已停止重新加载";
constexpr const char* kExplanation = "为避免反复崩溃，Orvane 不再自动重新加载页面。你可以重新加载页面，或退出 Orvane。";
constexpr const char* kReloadLabel = "重新加载(_R)";
constexpr const char* kQuitLabel = "退出(_Q)";

}  // namespace stopped_pages_message

StoppedPagesMessage::StoppedPagesMessage(std::function<void()> reload, std::function<void()> quit)
    : reload_(std::move(reload)), quit_(std::move(quit)) {}

StoppedPagesMessage::~StoppedPagesMessage() { close(); }

void StoppedPagesMessage::present(GtkWindow* parent) {
  using namespace stopped_pages_message;
  if (dialog_ == nullptr) {
    dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                     kHeadline);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s", kExplanation);
    gtk_window_set_title(GTK_WINDOW(dialog_), kTitle);
    gtk_window_set_role(GTK_WINDOW(dialog_), kRole);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog_), kReloadLabel, kReload, kQuitLabel, kQuit, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kReload);
    g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
    // Gone with its parent: forgotten, not closed again.
    g_signal_connect(dialog_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<StoppedPagesMessage*>(self)->dialog_ = nullptr;
                     }),
                     this);
  }
  gtk_window_present_with_time(GTK_WINDOW(dialog_), GDK_CURRENT_TIME);
}

void StoppedPagesMessage::close() {
  if (dialog_ != nullptr) gtk_widget_destroy(dialog_);  // its destroy handler forgets it
}

void StoppedPagesMessage::on_response(GtkDialog*, gint response, gpointer self) {
  using namespace stopped_pages_message;
  auto* message = static_cast<StoppedPagesMessage*>(self);
  message->close();
  if (response == kReload) message->reload_();
  if (response == kQuit) message->quit_();
}

}  // namespace orvane::platform::linux_desktop
