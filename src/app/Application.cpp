/*
 * Sets the application's identity from build-time values, and reports any exception that escapes
 * event delivery instead of letting it unwind through Qt. reportFailure first removes every
 * override cursor. It then passes the text to failureReporter when one is set, and otherwise shows
 * a modal error box.
 */
#include "app/Application.h"

#include "core/Errors.h"

#include <QMessageBox>

namespace lx::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral(LX_COMPANY_NAME));
    setApplicationName(QStringLiteral(LX_PRODUCT_NAME));
    setApplicationVersion(QStringLiteral(LX_PRODUCT_VERSION));
    setApplicationDisplayName(QStringLiteral(LX_PRODUCT_NAME));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportFailure(describeException(e));
    } catch (...) {
        reportFailure(QStringLiteral("An unexpected failure occurred."));
    }
    // A delivery that failed counts as an event not handled.
    return false;
}

void Application::reportFailure(const QString& description)
{
    // A long operation that failed leaves no busy cursor behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (failureReporter) {
        failureReporter(description);
        return;
    }
    // Line breaks written as CR LF are shown as LF.
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral(LX_PRODUCT_NAME),
                          QString(description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace lx::app
