#pragma once
// Services of the operating system that the program needs, behind one small layer.

#include <QString>

namespace lx::app::platform {

// The folder for documents shared by all users (Windows: the public Documents folder); on
// other systems the user's Documents folder. Empty when the system reports none.
QString CommonDocumentsFolder();

// True when a debugger is attached to the process (Windows: IsDebuggerPresent; Linux: a
// TracerPid in /proc/self/status).
bool DebuggerPresent();

QString OperatingSystemName();
QString ComputerName();

}  // namespace lx::app::platform
