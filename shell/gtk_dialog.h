#pragma once
// The settings dialog and its About box drawn with GTK 3: a thin view that
// places every control where the dialog layout puts it (in dialog units,
// scaled by the desktop's font), turns GTK's signals into dialog messages and
// carries out what the logic asks. No OpenGL is involved.
#include <memory>

#include "shell/dialog_view.h"

namespace mossvale {

// The toolkit; showing a dialog fails (result 0) when GTK finds no display.
std::unique_ptr<DialogToolkit> make_gtk_dialog_toolkit();

}  // namespace mossvale
