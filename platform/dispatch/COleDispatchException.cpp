/*
 * The constructor sets the source to a fixed library name.
 */
#include "platform/dispatch/COleDispatchException.h"

COleDispatchException::COleDispatchException(const QString& description, SCODE error)
    : m_strDescription(description),
      m_strSource(QStringLiteral("Pagevane mail library")),
      m_scError(error)
{
}
