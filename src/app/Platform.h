#pragma once
// Services of the operating system that the program needs, behind one small layer.

#include <QString>

namespace lx::app::platform {

// The folder for documents shared by all users (Windows: the public Documents folder); on
// other systems the user's Documents folder. Empty when the system reports none.
QString CommonDocumentsFolder();

// Makes a folder together with every missing folder above it. True when the folder is there
// afterwards; otherwise false, with the system's reason in why.
bool MakeFolder(const QString& path, QString* why);

// True when a debugger is attached to the process (Windows: IsDebuggerPresent; Linux: a
// TracerPid in /proc/self/status).
bool DebuggerPresent();

QString OperatingSystemName();
QString ComputerName();

// Desktop services. They need Qt Gui, so they are built with the window (PlatformDesktop.cpp).

// Opens a document with the program the system gives its kind; false when the system has
// none or could not start it.
bool OpenDocument(const QString& path);

// Shows a folder in the system's file browser; false when the system could not.
bool ShowFolder(const QString& path);

}  // namespace lx::app::platform
