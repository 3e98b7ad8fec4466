/*
 * Hands the help document or the working folder to an opener passed in by the caller, and turns
 * each way that can fail into a message box, shown through the user interface, that names the path
 * in native form.
 */
#include "app/OpenCommands.h"

#include <QDir>
#include <QFileInfo>

namespace lx::app {

void openHelpDocument(const QString& folder, UserInterface& ui, const PathOpener& open)
{
    const QString path = QDir(folder).filePath(QStringLiteral("LXReporter.pdf"));
    // Existence is checked first, so a missing document gives an error rather than the warning of
    // a failed opener.
    if (!QFileInfo::exists(path)) {
        ui.showMessage(MsgKind::Error, QStringLiteral("Unable to locate \"%1\"").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!open(path))
        ui.showMessage(MsgKind::Warning, QStringLiteral("The help document could not be opened.\r\n"
                                                        "Open it by hand: \"%1\"")
                                             .arg(QDir::toNativeSeparators(path)));
}

void openResultsFolder(const QString& folder, UserInterface& ui, const PathOpener& show)
{
    const QString path = QDir::cleanPath(folder);
    if (!show(path))
        ui.showMessage(MsgKind::Warning, QStringLiteral("The results folder could not be shown.\r\n"
                                                        "Open it by hand: \"%1\"")
                                             .arg(QDir::toNativeSeparators(path)));
}

}  // namespace lx::app
