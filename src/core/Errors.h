#pragma once
// Failures are exceptions whose message is the exact text the user sees.

#include <QByteArray>
#include <QString>
#include <exception>

namespace lx {

class LxError : public std::exception {
public:
    explicit LxError(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that cannot be read as the number, date or time it should hold.
class ConvertError : public LxError {
public:
    using LxError::LxError;
};

// A failing operation of the result store.
class StoreError : public LxError {
public:
    using LxError::LxError;
};

// The user-facing description of any exception, for the general error report.
QString describeException(const std::exception& e);

}  // namespace lx
