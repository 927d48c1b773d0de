/*
 * Makes every call on a holder fail with one description, whatever the number, kind or arguments.
 */
#include "platform/mailapi/HolderObject.h"

#include "platform/dispatch/DispatchFailure.h"

namespace platform::mailapi {

Variant HolderObject::Call(DISPID, WORD, const std::vector<Variant>&)
{
    throw dispatch::DispatchFailure(QStringLiteral("The object is empty."));
}

}  // namespace platform::mailapi
