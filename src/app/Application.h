#pragma once
// The application object: every failure that no handler catches ends at its event and is
// shown by the program's general error report, with its own description; the program goes on.

#include <QApplication>

#include <functional>

namespace lx::app {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the general error report (a modal error box) and restores the normal cursor.
    static void ReportFailure(const QString& description);

    // Replaces the error box, for tests.
    static inline std::function<void(const QString&)> failureReporter;
};

}  // namespace lx::app
