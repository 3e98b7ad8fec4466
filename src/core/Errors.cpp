/*
 * Keeps each LxError's message with a UTF-8 copy for what(), and gives any exception's user-facing
 * text.
 */
#include "core/Errors.h"

namespace lx {

LxError::LxError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString describeException(const std::exception& e)
{
    if (const auto* lx = dynamic_cast<const LxError*>(&e))
        return lx->message();
    return QString::fromUtf8(e.what());
}

}  // namespace lx
