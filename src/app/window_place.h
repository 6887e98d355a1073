// Where the main window opens: the place it had when the program last ended, when that lies
// on one of today's screens; else its preferred size, shrunk to fit the screen, centred.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include "catalogue/settings.h"

namespace brindle::app {

// `screens`: the available areas of the screens (without panels), the primary one first.
// The result is the window's inner geometry.
QRect InitialWindowRect(const TWindowPlace& saved, const QList<QRect>& screens,
                        const QSize& preferred);

// The window's inner geometry and state as the settings keep them.
TWindowPlace PlaceOf(const QRect& normalGeometry, bool maximized);

}  // namespace brindle::app
