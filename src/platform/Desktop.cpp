/*
 * Opens a file or a folder by handing its local file URL to Qt's desktop services.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace lx::platform {

bool openDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

// The same call as openDocument; the system picks the file browser because the path is a folder.
bool showFolder(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace lx::platform
