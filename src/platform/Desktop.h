#pragma once
// The desktop services of the platform layer, on Qt Gui: handing a file or a folder to the
// programs the system gives them.

#include <QString>

namespace lx::platform {

// Opens a document with the program the system gives its kind; false when the system has
// none or could not start it.
bool openDocument(const QString& path);

// Shows a folder in the system's file browser; false when the system could not.
bool showFolder(const QString& path);

}  // namespace lx::platform
