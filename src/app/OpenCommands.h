#pragma once
// The two menu commands that hand a file or a folder to the system: "Help > Contents" opens
// the help document, "File > Results Folder" shows the working folder. Where the system has no
// program for it (no PDF viewer, no file browser), the user is told which file or folder to
// open by hand.

#include "core/UserInterface.h"

#include <QString>
#include <functional>

namespace lx::app {

// Hands a path to the system; true when the system took it.
using PathOpener = std::function<bool(const QString& path)>;

// Opens "LXReporter.pdf" of folder with open. A missing document gives the error box
// "Unable to locate "<path>""; one the system could not open gives a warning naming it.
void openHelpDocument(const QString& folder, UserInterface& ui, const PathOpener& open);

// Shows folder with show; when the system could not, a warning names the folder.
void openResultsFolder(const QString& folder, UserInterface& ui, const PathOpener& show);

}  // namespace lx::app
