/*
 * Makes the folder a run keeps its files in, or falls back to a new temporary folder. A non-empty
 * m_failure marks the fallback, and m_temporary tells the destructor to remove that folder again
 * if it is empty.
 */
#include "settings/WorkFolder.h"

#include "platform/Platform.h"

#include <QDir>
#include <QTemporaryDir>

namespace lx::settings {

QString defaultWorkingFolder() { return platform::commonDocumentsFolder() + QStringLiteral("/Tarvonel Networks/LXR"); }

WorkFolder::WorkFolder(const QString& wanted) : m_path(wanted)
{
    QString why;
    if (platform::makeFolder(wanted, &why))
        return;
    // m_failure stops being empty here, before the fallback is even tried, so isWorkingFolder()
    // reports false whether or not a temporary folder is found.
    m_failure = QStringLiteral("The working folder \"%1\" could not be made (%2).\r\n")
                    .arg(QDir::toNativeSeparators(wanted), why);
    // Readable by its owner only, named after the program with a random ending.
    QTemporaryDir temporary(QDir::temp().filePath(QStringLiteral("LXReporter-XXXXXX")));
    if (!temporary.isValid()) {
        m_failure += QStringLiteral("No temporary folder could be made either (%1).").arg(temporary.errorString());
        return;
    }
    // Otherwise the QTemporaryDir would delete the folder, with its contents, when it goes out of
    // scope at the end of this constructor, leaving m_path naming nothing.
    temporary.setAutoRemove(false);
    m_temporary = true;
    m_path = QDir::cleanPath(temporary.path());
    m_failure += QStringLiteral("For this run the database and the logs are kept in \"%1\", and the settings are not saved.")
                     .arg(QDir::toNativeSeparators(m_path));
}

WorkFolder::~WorkFolder()
{
    // rmdir removes only an empty folder, so files the run wrote keep the folder in place.
    if (m_temporary)
        QDir().rmdir(m_path);  // fails, as it should, when something is left inside
}

QString WorkFolder::dialogFolder() const { return m_temporary ? QDir::homePath() : m_path; }

}  // namespace lx::settings
