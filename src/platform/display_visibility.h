// Shows or hides several display objects at once; anything else among them is reported and
// skipped. Holds nothing.
#pragma once

#include <initializer_list>
#include <QObject>

namespace platform::display {

// Sets each display object's visibility to `visible`; an object that is not a display object
// prints "Object number <n> is not a display object" (counted from 1) and the call goes on.
void setVisibility(bool visible, std::initializer_list<QObject*> objects);

}  // namespace platform::display
