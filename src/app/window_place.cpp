/*
 * Chooses the main window's opening rectangle from the saved place and the current screens, and
 * packs a rectangle back into the saved form.
 */
#include "app/window_place.h"

namespace brindle::app {

namespace {

// Room the desktop's frame takes around the inner geometry (title bar and borders).
const QSize kFrameAllowance(16, 48);

}  // namespace

QRect InitialWindowRect(const TWindowPlace& saved, const QList<QRect>& screens,
                        const QSize& preferred) {
  if (saved.Width > 0 && saved.Height > 0) {
    const QRect place(saved.Left, saved.Top, saved.Width, saved.Height);
    for (const QRect& screen : screens) {
      // The place must lie wholly on one screen; a window that straddled two is centred on the
      // first instead.
      if (screen.contains(place))
        return place;
    }
  }
  if (screens.isEmpty())
    return QRect(QPoint(0, 0), preferred);
  const QRect& screen = screens.first();
  // Width and height are limited separately: on a 1920x1040 screen the limit is 1904x992, so a
  // preferred 2000x800 becomes 1904x800.
  QRect place(QPoint(0, 0), preferred.boundedTo(screen.size() - kFrameAllowance));
  place.moveCenter(screen.center());
  return place;
}

TWindowPlace PlaceOf(const QRect& normalGeometry, bool maximized) {
  return {normalGeometry.x(), normalGeometry.y(), normalGeometry.width(), normalGeometry.height(),
          maximized};
}

}  // namespace brindle::app
