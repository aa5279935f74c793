// The desktop's file chooser, asked for the one firmware file before the dialog opens.
#include <gtk/gtk.h>

#include <memory>

#include "platform/ui/gtk/gtk.h"
#include "platform/text/translate.h"

namespace plat::ui::gtk {
namespace {

struct Answer {
  bool done = false;
  std::optional<std::string> path;
};

void OnResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  answer->done = true;
  if (response != GTK_RESPONSE_ACCEPT) return;
  GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
  if (!file) return;
  // A file that only a portal or a remote location serves has no local path: the loader
  // reads local files, so such a choice counts as none.
  if (char* path = g_file_get_path(file)) {
    answer->path = path;
    g_free(path);
  }
  g_object_unref(file);
}

}  // namespace

Result<std::optional<std::string>> ChooseFile(const FileRequest& request) {
  if (!OpenDisplay(request.applicationName)) return Failure{_("cannot open a display for the window")};
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                  request.accept.c_str(), request.cancel.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // One filter: the files of the type (recognised by their content) or by the pattern.
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filterName.c_str());
  if (!request.mimeType.empty()) gtk_file_filter_add_mime_type(filter, request.mimeType.c_str());
  if (!request.pattern.empty()) gtk_file_filter_add_pattern(filter, request.pattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
  g_object_unref(filter);

  Answer answer;
  g_signal_connect(chooser, "response", G_CALLBACK(OnResponse), &answer);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  while (!answer.done) g_main_context_iteration(nullptr, TRUE);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
  g_object_unref(chooser);
  // Lets GTK take the chooser's window down before the dialog's comes.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return answer.path;
}

}  // namespace plat::ui::gtk
