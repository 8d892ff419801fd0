/*
 * Default command handling: OK and Cancel end the window, other ids are ignored.
 */
#include "dialog_window.h"

#include "dialog_templates.h"

namespace kvui {

void DialogHandler::OnCommand(int id) {
  if (id == res::kIdOk || id == res::kIdCancel) {
    window().endDialog(id);
  }
}

}  // namespace kvui
