// The desktop services of the platform layer (see Platform.h).

#include "platform/Platform.h"

#include <QDesktopServices>
#include <QUrl>

namespace lx::app::platform {

bool OpenDocument(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

bool ShowFolder(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}  // namespace lx::app::platform
