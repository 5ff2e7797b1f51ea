/*
 * Gives an object's run-time class name from its dynamic type.
 */
#include "platform/TObject.h"
#include "platform/URttiUtil.h"

#include <typeinfo>

QString TObject::ClassName() const
{
    // TObject is polymorphic, so typeid on *this names the most derived type.
    return TRttiUtil::Demangle(typeid(*this).name());
}
