/*
 * Gives DispObject's virtual destructor its one out-of-line definition.
 */
#include "platform/dispatch/DispObject.h"

DispObject::~DispObject() = default;
