/*
 * Builds the two failure kinds. Only the description constructor sets HasDescription; what() gives
 * the description or a fixed text.
 */
#include "platform/dispatch/DispatchFailure.h"

namespace platform::dispatch {

DispatchFailure::DispatchFailure(const QString& description, SCODE code)
    : std::runtime_error(description.toStdString()),
      m_description(description),
      m_code(code),
      m_hasDescription(true)
{
}

DispatchFailure::DispatchFailure(SCODE code) : std::runtime_error("dispatch failure"), m_code(code)
{
}

}  // namespace platform::dispatch
