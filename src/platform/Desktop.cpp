#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace lx::platform {

bool OpenDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool ShowFolder(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace lx::platform
