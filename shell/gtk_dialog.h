#pragma once
// The settings dialog and its About box drawn with GTK 3: a thin view that
// places every control where the dialog layout puts it (in dialog units,
// scaled by the desktop's font), turns GTK's signals into dialog messages and
// carries out what the logic asks. No OpenGL is involved.
#include <memory>
#include <vector>

#include "shell/dialog_view.h"

namespace mossvale {

// The toolkit; showing a dialog fails (result 0) when GTK finds no display.
std::unique_ptr<DialogToolkit> make_gtk_dialog_toolkit();

// For checks of the keyboard path: the settings dialog opened (after its
// InitDialog) but not run, Tab pressed `presses` times; the control that has
// the focus when it opens, then after each press (0 for none). Empty when GTK
// finds no display.
std::vector<int> settings_dialog_tab_walk(const DialogProcedure& procedure, int presses);

}  // namespace mossvale
