// Lintrex Reporter: program start.
//
//   LXReporter [--port DEVICE]... [LOG]
//
// --port adds a device to the "Port" menu after the serial ports the system lists: a serial
// adapter the system does not list, or the simulated test set (lintrex-sim prints its device).
// LOG, a results log, is opened once the window has started: the system passes it when a log
// is opened from the file browser.

#include "app/AboutBox.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Styles.h"
#include "control/SessionController.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char* argv[])
{
    lx::app::Application app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lintrex Reporter: results of the Lintrex copper-pair test set."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Adds DEVICE (a serial device path) to the Port menu."),
                                  QStringLiteral("DEVICE"));
    parser.addOption(port);
    parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("A results log to open."), QStringLiteral("[LOG]"));
    parser.process(app);

    lx::app::applyStyle(app, lx::app::defaultStyleName());

    lx::app::MainOptions options;
    options.extraPorts = parser.values(port);
    if (!parser.positionalArguments().isEmpty())
        options.startupLog = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    lx::app::MainWindow window(options);
    // The session with the test set, with the store module dmMain.
    lx::control::SessionController session(window, window.clock());
    lx::app::AboutBox aboutBox(&window);
    window.setController(&session);
    window.setAbout(&aboutBox);

    // For measuring start-up: quit as soon as the deferred start-up has run.
    if (qEnvironmentVariableIsSet("LX_QUIT_AFTER_STARTUP"))
        QObject::connect(&window, &lx::app::MainWindow::startupFinished, &window,
                         [&window] { QTimer::singleShot(0, &window, &QWidget::close); });

    window.show();
    return app.exec();
}
