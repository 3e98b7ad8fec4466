#pragma once
// The folder a run keeps its files in: the database, the logs and the settings file. It is the
// working folder, made at start-up together with every missing folder above it. When that
// cannot be made the program stays usable: the run keeps its files in a private temporary
// folder instead, and the settings file is neither read nor written.

#include <QString>

namespace lx::settings {

// The working folder of the program and the batch tool: "Tarvonel Networks/LXR" in the
// documents folder of all users (platform::commonDocumentsFolder).
QString defaultWorkingFolder();

class WorkFolder {
public:
    // Makes the working folder, or else a temporary one.
    explicit WorkFolder(const QString& wanted);
    // Removes the temporary folder when nothing was left in it (a log the run wrote keeps it).
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The folder in use.
    const QString& path() const { return m_path; }
    // Whether the working folder itself is in use, and with it the settings file.
    bool isWorkingFolder() const { return m_failure.isEmpty(); }
    // Where the file dialogs start: the folder in use, or the user's home folder in place of a
    // temporary one.
    QString dialogFolder() const;
    // Empty, or the message that says once which folder could not be made, why, and where the
    // run keeps its files instead.
    const QString& failure() const { return m_failure; }

private:
    QString m_path;
    QString m_failure;
    bool m_temporary = false;
};

}  // namespace lx::settings
