#pragma once
// The application object and the program's general error report. Every user command runs
// under guarded(), which stops its failure at the command's own slot; the application object's
// notify() is only the last resort for a failure that escaped that. Either way the failure is
// shown with its own description and the program goes on.

#include "core/Errors.h"

#include <QApplication>

#include <functional>

namespace lx::app {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the general error report (a modal error box) and restores the normal cursor.
    static void reportFailure(const QString& description);

    // Replaces the error box, for tests.
    static inline std::function<void(const QString&)> failureReporter;
};

// Runs the work of a user command (the body of a slot that a menu action, a click or a key
// calls) and catches its failure there: the general error report shows it and restores the
// normal cursor. Nothing is thrown on into Qt's own frames, which cannot carry it.
template <typename Work>
void guarded(Work&& work) noexcept
{
    try {
        work();
    } catch (const std::exception& e) {
        Application::reportFailure(describeException(e));
    } catch (...) {
        Application::reportFailure(QStringLiteral("An unexpected failure occurred."));
    }
}

}  // namespace lx::app
