/*
 * Draws a window's skinned frame and turns pointer input on it into moves, resizes and caption
 * commands. Settings and window events lead to a layout step that fills layout_, then a render
 * step that reads it and caches the background in rendered_; painting copies that image and adds
 * the logo and title on top. The style manager decides whether the skin is active, and most
 * handlers do nothing while it is not. Mouse events from the frame and from registered drag areas
 * meet in one handler, which starts desktop moves and resizes or toggles maximising.
 */
#include "ui/vista_form.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "look/frame_pixels.h"
#include "ui/frame_pictures.h"
#include "ui/multi_on_idle.h"
#include "ui/text_bridge.h"
#include "ui/vista_style_man.h"

namespace brindle::ui {
namespace {

const QColor kMainAreaOuterLine(216, 222, 226);
const QColor kMainAreaInnerLine(36, 50, 66);
const QColor kLightEdge(249, 250, 248);
const QColor kBrightEdge(45, 211, 254);
const QColor kOutline(44, 50, 56);
const QColor kNoPictureButton(0, 128, 0);
// A diameter: WindowShape halves it, so the corners have a radius of 5.5 pixels.
constexpr int kCornerEllipse = 11;
constexpr QSize kSmallestWindow(140, 80);
constexpr int kRestLightening = 70;
constexpr int kHotLightening = 85;
constexpr int kCloseHotLightening = 90;
constexpr int kRestDarkening = 40;
constexpr int kPressedDarkening = 50;
constexpr int kClosePressedDarkening = 40;

// Alpha is dropped here and comes back as opaque in ColorOf.
TRgb RgbOf(const QColor& c) {
  return TRgb{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

QColor ColorOf(TRgb c) {
  return QColor(c.r, c.g, c.b);
}

QRect RectOf(const TRect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

// The window's outline: rounded top corners (or all four).
QPainterPath WindowShape(const QSize& size, bool allRound) {
  QPainterPath shape;
  shape.addRoundedRect(QRectF(QPointF(0, 0), size), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
  // The union with a square-cornered rectangle that starts 4 pixels down fills in the rounded
  // bottom corners and leaves only the top ones round.
  if (!allRound) {
    const qreal top = size.height() < 8 ? size.height() / 2.0 - 1 : 4;
    QPainterPath lower;
    lower.addRect(QRectF(0, top, size.width(), size.height() - top));
    shape = shape.united(lower);
  }
  return shape;
}

// Sized in pixels, like the frame's geometry, so the title does not grow with the desktop's font
// resolution.
QFont TitleFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setBold(true);
  font.setPixelSize(15);
  return font;
}

}  // namespace

// The window is the QObject parent and deletes the frame. Signals emitted during construction,
// such as lookChanged from ApplyLook, come before a caller can connect to them.
TVistaForm::TVistaForm(QWidget* window) : QWidget(window), window_(window) {
  setObjectName(QStringLiteral("VistaForm_ImageBackGround"));
  setMouseTracking(true);
  VistaForm_ImageMin = new TCaptionButton(QStringLiteral("VistaForm_ImageMin"), this);
  VistaForm_ImageMax = new TCaptionButton(QStringLiteral("VistaForm_ImageMax"), this);
  VistaForm_ImageClose = new TCaptionButton(QStringLiteral("VistaForm_ImageClose"), this);
  VistaForm_ImageClose->setFixedWidth(kCloseButtonWidth);
  VistaForm_ImageMin->setAccessibleName(Tr("Minimize"));
  VistaForm_ImageMax->setAccessibleName(Tr("Maximize"));
  VistaForm_ImageClose->setAccessibleName(Tr("Close"));
  for (TCaptionButton* button : {VistaForm_ImageMin, VistaForm_ImageMax, VistaForm_ImageClose}) {
    connect(button, &TCaptionButton::pressed, this,
            [this, button] { ShowButton(button, TButtonState::Pressed); });
    connect(button, &TCaptionButton::released, this,
            [this, button] { ShowButton(button, TButtonState::Rest); });
  }
  connect(VistaForm_ImageMin, &TCaptionButton::clicked, this, &TVistaForm::VistaForm_ImageMinClick);
  connect(VistaForm_ImageMax, &TCaptionButton::clicked, this, &TVistaForm::VistaForm_ImageMaxClick);
  connect(VistaForm_ImageClose, &TCaptionButton::clicked, this,
          &TVistaForm::VistaForm_ImageCloseClick);

  TVistaStyleMan& styles = TVistaStyleMan::Instance();
  sharedStyle_ = styles.SharedStyling;
  if (sharedStyle_) {
    pristine_ = styles.SharedPicture;
    // Without a valid shared colour the member's default main area colour stays.
    if (styles.SharedMainAreaColor.isValid())
      mainAreaColor_ = styles.SharedMainAreaColor;
  } else {
    pristine_ = DefaultBackground();
  }
  // The key pixel's colour tints the buttons and fills behind the picture. A picture too small to
  // have that pixel gives an invalid colour, which the isValid checks further down replace with
  // fixed colours.
  logo_ = SmallLogo();
  if (!pristine_.isNull())
    windowColor_ = pristine_.pixelColor(pristine_.width() - 33, 12);

  // Saved before ApplyMargins first overwrites them. Each later layout adds the frame's margins to
  // this copy, so they do not pile up from one resize to the next.
  if (window_->layout() != nullptr)
    ownMargins_ = window_->layout()->contentsMargins();
  // Raises each dimension separately and never lowers one: a minimum of 200 x 50 becomes 200 x 80.
  window_->setMinimumSize(window_->minimumSize().expandedTo(kSmallestWindow));
  window_->installEventFilter(this);
  TMultiOnIdleMan::Instance().AddHoverHandler(
      window_->objectName(), this, [this](QWidget* c) { ButtonEnter(c); },
      [this](QWidget* c) { ButtonLeave(c); });
  styles.Register(this);
  ApplyLook();
}

// Leaves window_ alone: the frame is usually deleted as a child while its window is already being
// destroyed. Both registrations hold this pointer and have to go.
TVistaForm::~TVistaForm() {
  TMultiOnIdleMan::Instance().RemoveHoverHandler(this);
  TVistaStyleMan::Instance().Unregister(this);
}

void TVistaForm::SetTransparentPercent(int percent) {
  if (percent < 0 || percent > 100)
    return;
  transparentPercent_ = percent;
  // Opacity is rounded down to a step of 1/255: 30 per cent gives 70 * 255 / 100 = 178, an opacity
  // of about 0.698.
  window_->setWindowOpacity(((100 - percent) * 255 / 100) / 255.0);
}

void TVistaForm::SetWinBorderWidth(int width) {
  metrics_.winBorderWidth = width;
  RefreshFrame(false);
}

QString TVistaForm::Caption() const {
  return window_->windowTitle();
}

// The title is kept only in the window. Changing it raises WindowTitleChange, which eventFilter
// answers with a repaint.
void TVistaForm::SetCaption(const QString& caption) {
  window_->setWindowTitle(caption);
}

void TVistaForm::SetMainAreaColor(const QColor& colour) {
  mainAreaColor_ = colour;
  RefreshFrame(false);
}

void TVistaForm::SetTitleHeight(int height) {
  metrics_.titleHeight = height;
  RefreshFrame(false);
}

void TVistaForm::SetIconArea(bool on, int height) {
  metrics_.hasIconArea = on;
  metrics_.iconAreaHeight = height;
  RefreshFrame(false);
}

// On a hidden window the setters only store their value; the Show event brings the refresh later.
// The order matters, because UpdateFrame renders from the layout_ that LayoutFrame has just
// filled.
void TVistaForm::RefreshFrame(bool force) {
  if (!skinned_ || !(window_->isVisible() || force))
    return;
  LayoutFrame();
  UpdateFrame();
  PaintButtons();
}

void TVistaForm::LayoutFrame() {
  // Covering the whole window makes frame and window coordinates the same, which the mouse code
  // and OnFormRealign rely on. lower() keeps the frame from hiding the window's controls.
  setGeometry(window_->rect());
  lower();
  // The qualified name is needed: inside the class, a plain LayoutFrame means this member
  // function.
  layout_ =
      brindle::LayoutFrame(window_->width(), window_->height(), metrics_, BorderIcons, LogoVisible);
  VistaForm_ImageMin->setVisible(BorderIcons.minimise);
  VistaForm_ImageMax->setVisible(BorderIcons.maximise);
  VistaForm_ImageClose->setVisible(BorderIcons.close);
  VistaForm_ImageMin->move(layout_.minimise.left, layout_.minimise.top);
  VistaForm_ImageMax->move(layout_.maximise.left, layout_.maximise.top);
  VistaForm_ImageClose->move(layout_.close.left, layout_.close.top);
  ApplyMargins();
  if (OnFormRealign)
    OnFormRealign(RectOf(layout_.iconArea));
}

void TVistaForm::ApplyMargins() {
  QLayout* layout = window_->layout();
  if (layout == nullptr)
    return;
  // Under the desktop's frame the layout gets back exactly the margins it had before framing.
  if (!skinned_) {
    layout->setContentsMargins(ownMargins_);
    return;
  }
  // With an icon area the window's layout starts right under the title band: its first
  // row is the icon area.
  const int top = metrics_.hasIconArea ? layout_.iconArea.top : layout_.contentTop;
  const int m = metrics_.Margin();
  // The larger value wins: a margin of 3 with a border width of 6 leaves 6 pixels at the bottom.
  const int bottom = std::max(metrics_.winBorderWidth, m);
  layout->setContentsMargins(ownMargins_ + QMargins(m, top, m, bottom));
}

void TVistaForm::UpdateFrame() {
  if (!skinned_)
    return;
  // A maximised window has square corners, so it gets no mask; otherwise the mask is rebuilt, as
  // it depends on the window's size.
  if (Maximised())
    window_->clearMask();
  else
    window_->setMask(
        QRegion(WindowShape(window_->size(), AllCornerRound).toFillPolygon().toPolygon()));
  RenderBackground();
  update();
}

void TVistaForm::RenderBackground() {
  const QSize size = window_->size();
  const qreal ratio = devicePixelRatioF();
  // The image holds device pixels, but its ratio lets the painter work in window units: a 400 x
  // 300 window at ratio 2 gets 800 x 600 pixels.
  rendered_ = QImage(size * ratio, QImage::Format_RGB32);
  rendered_.setDevicePixelRatio(ratio);
  rendered_.fill(windowColor_.isValid() ? windowColor_ : QColor(33, 84, 171));
  QPainter painter(&rendered_);
  if (!pristine_.isNull()) {
    // Tiled at window size, not device size, then scaled up smoothly when drawn. The title band is
    // lightened before gamma is applied, so gamma changes the band too.
    TPixels background = TileBackground(PixelsOf(pristine_), size.width(), size.height());
    LightenTitleBand(background, layout_.titleBottom, TitleGradientLevel);
    if (TitleGamma != 1.0F)
      ApplyGamma(background, TitleGamma);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(QPoint(0, 0), size), ImageOf(background));
  }
  const QRect main = RectOf(layout_.mainArea);
  painter.fillRect(main, mainAreaColor_);
  // A one-pixel pen draws a rectangle's right and bottom lines one pixel beyond its QRect. For a
  // main area covering x 10 to 109, the outer lines fall on 8 and 111 and the inner ones on 9 and
  // 110, so neither covers the area itself.
  painter.setPen(kMainAreaOuterLine);
  painter.drawRect(main.adjusted(-2, -2, 1, 1));
  painter.setPen(kMainAreaInnerLine);
  painter.drawRect(main.adjusted(-1, -1, 0, 0));
  const int w = size.width();
  const int h = size.height();
  painter.setPen(kLightEdge);
  painter.drawLine(1, 1, w - 2, 1);
  painter.drawLine(1, 1, 1, h - 2);
  painter.setPen(kBrightEdge);
  painter.drawLine(2, h - 3, w - 3, h - 3);
  painter.drawLine(w - 3, 2, w - 3, h - 3);
  // Turned on only now, so that the straight lines above stay sharp.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kOutline, 1));
  // The outline follows the window's shape, on its outermost pixels.
  painter.drawPath(WindowShape(size - QSize(1, 1), AllCornerRound).translated(0.5, 0.5));
}

void TVistaForm::PaintButtons() {
  for (TCaptionButton* button : {VistaForm_ImageMin, VistaForm_ImageMax, VistaForm_ImageClose})
    ShowButton(button, TButtonState::Rest);
}

void TVistaForm::ShowButton(TCaptionButton* button, TButtonState state) {
  const bool close = button == VistaForm_ImageClose;
  // Without a picture the minimise and maximise buttons rest on a fixed green; with one, on a
  // darkened key colour.
  const QColor key = windowColor_.isValid() ? windowColor_ : kNoPictureButton;
  const QColor restBase =
      pristine_.isNull() ? kNoPictureButton : ColorOf(Darken(RgbOf(key), kRestDarkening));
  TButtonLook look;
  look.edge = ColorOf(ButtonEdgeColor(RgbOf(key)));
  if (close) {
    look.kind = TCaptionKind::Close;
    look.place = ClosePlace(BorderIcons);
  } else if (button == VistaForm_ImageMax) {
    look.kind = Maximised() ? TCaptionKind::Restore : TCaptionKind::Maximise;
    look.place = MaximisePlace(BorderIcons);
  } else {
    look.kind = TCaptionKind::Minimise;
    look.place = MinimisePlace(BorderIcons);
  }
  switch (state) {
    case TButtonState::Rest:
      look.base = close ? CloseButtonColor : restBase;
      look.percent = kRestLightening;
      break;
    case TButtonState::Hot:
      look.base = close ? CloseButtonHotColor : ButtonHotColor;
      look.percent = close ? kCloseHotLightening : kHotLightening;
      break;
    case TButtonState::Pressed:
      // For the other two buttons restBase may already be darkened from the key colour, so with a
      // picture their pressed look is darkened twice, by 40 and then 50. The close button starts
      // from its own colour and is darkened once.
      look.base = close ? ColorOf(Darken(RgbOf(CloseButtonColor), kClosePressedDarkening))
                        : ColorOf(Darken(RgbOf(restBase), kPressedDarkening));
      look.percent = kRestLightening;
      break;
  }
  button->SetState(state);
  button->SetLook(look);
}

// The hover handler may be handed other widgets, so the cast and the parent test let through only
// this frame's own caption buttons.
void TVistaForm::ButtonEnter(QWidget* control) {
  if (auto* button = qobject_cast<TCaptionButton*>(control); button && button->parent() == this)
    ShowButton(button, TButtonState::Hot);
}

void TVistaForm::ButtonLeave(QWidget* control) {
  if (auto* button = qobject_cast<TCaptionButton*>(control); button && button->parent() == this)
    ShowButton(button, TButtonState::Rest);
}

void TVistaForm::VistaForm_ImageMinClick() {
  window_->showMinimized();
}

// Both the button and a double-click on the background come here, so this one test keeps a
// fixed-size window from being maximised either way.
void TVistaForm::VistaForm_ImageMaxClick() {
  if (!CanFormResize)
    return;
  if (Maximised())
    window_->showNormal();
  else
    window_->showMaximized();
  RefreshFrame(false);
}

void TVistaForm::VistaForm_ImageCloseClick() {
  window_->close();
}

bool TVistaForm::Maximised() const {
  return window_->isMaximized();
}

void TVistaForm::ApplyLook() {
  const bool skinned = !TVistaStyleMan::Instance().SystemFrame();
  // The shortcut holds only once the native window exists. Before that, the constructor's call
  // must run through even if skinned_ already has the wanted value.
  if (skinned == skinned_ && window_->testAttribute(Qt::WA_WState_Created))
    return;
  skinned_ = skinned;
  // Read before the flag changes, since that change hides the window.
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::FramelessWindowHint, skinned);
  setVisible(skinned);
  if (skinned) {
    // Called directly because the window is hidden at this point and RefreshFrame(false) would
    // return without doing anything.
    LayoutFrame();
    UpdateFrame();
    PaintButtons();
  } else {
    window_->clearMask();
    ApplyMargins();
  }
  if (visible)
    window_->show();  // changing a window's flags hides it
  emit lookChanged(skinned);
}

QRect TVistaForm::TitleRect() const {
  return RectOf(layout_.title);
}

void TVistaForm::AddDragArea(QWidget* area) {
  dragAreas_.push_back(area);
  area->installEventFilter(this);
  // Takes the dead widget out of the list, so that a new object at the same address is not
  // mistaken for a drag area.
  connect(area, &QObject::destroyed, this, [this](QObject* gone) { std::erase(dragAreas_, gone); });
}

bool TVistaForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                     type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
  if (mouse && skinned_ && std::ranges::find(dragAreas_, watched) != dragAreas_.end()) {
    // Handled here rather than sent on as a new event: a made-up press would reset the
    // pointer's press history and no double-click would follow.
    const auto& onArea = *static_cast<QMouseEvent*>(event);
    HandleMouse(onArea, mapFromGlobal(onArea.globalPosition().toPoint()));
    // Presses, releases and double-clicks stop here; moves go on to the area as well.
    return type != QEvent::MouseMove;
  }
  if (watched == window_ && skinned_) {
    switch (event->type()) {
      case QEvent::Resize:
        // Does not repaint the buttons, so one that is hot or pressed keeps its look during a
        // resize.
        LayoutFrame();
        UpdateFrame();
        break;
      case QEvent::Show:
        RefreshFrame(false);
        break;
      case QEvent::WindowTitleChange:
        // The title is not part of rendered_, so a repaint is enough and nothing is rendered
        // again.
        update();
        break;
      case QEvent::WindowStateChange:
        // Maximising changes the mask and the maximise button's symbol, so the whole frame is
        // refreshed.
        RefreshFrame(false);
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TVistaForm::paintEvent(QPaintEvent*) {
  // Catches a pixel ratio that changed without a resize, such as on another screen. Comparing with
  // the same product that sized the image keeps fractional ratios from rendering on every paint.
  if (rendered_.size() != window_->size() * devicePixelRatioF())
    RenderBackground();
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), rendered_);
  if (LogoVisible && !logo_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(RectOf(layout_.logo), logo_);
  }
  const QRect title = TitleRect();
  painter.setFont(TitleFont());
  const QString text =
      painter.fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight, title.width());
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  // The shadow goes first, one pixel right and down, so the title covers it.
  if (IsShadowTitle) {
    painter.setPen(Qt::gray);
    painter.drawText(title.translated(1, 1), flags, text);
  }
  painter.setPen(TitleColor);
  painter.drawText(title, flags, text);
}

void TVistaForm::mousePressEvent(QMouseEvent* event) {
  HandleMouse(*event, event->position().toPoint());
}

void TVistaForm::mouseReleaseEvent(QMouseEvent* event) {
  HandleMouse(*event, event->position().toPoint());
}

void TVistaForm::mouseDoubleClickEvent(QMouseEvent* event) {
  HandleMouse(*event, event->position().toPoint());
}

void TVistaForm::mouseMoveEvent(QMouseEvent* event) {
  HandleMouse(*event, event->position().toPoint());
}

void TVistaForm::HandleMouse(const QMouseEvent& event, QPoint p) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
      if (event.button() == Qt::LeftButton)
        Press(p);
      break;
    case QEvent::MouseButtonRelease:
      movePress_.reset();
      break;
    // Qt sends this in place of the second press, so Press does not run again and dragFlag_ still
    // describes the first press.
    case QEvent::MouseButtonDblClick:
      movePress_.reset();
      if (event.button() == Qt::LeftButton && (TitleRect().contains(p) || dragFlag_))
        VistaForm_ImageMaxClick();
      break;
    case QEvent::MouseMove:
      PointerMoved(p, event.buttons());
      break;
    default:
      break;
  }
}

// Resize edges come first, then the title, then the drag zone. A maximised or fixed-size window
// skips the edges.
void TVistaForm::Press(QPoint p) {
  dragFlag_ = false;
  if (CanFormResize && !Maximised()) {
    const TEdges edges = ResizeEdges(p.x(), p.y(), width(), height(), WinBorder);
    if (edges.Any()) {
      Qt::Edges qtEdges;
      qtEdges.setFlag(Qt::LeftEdge, edges.left);
      qtEdges.setFlag(Qt::RightEdge, edges.right);
      qtEdges.setFlag(Qt::TopEdge, edges.top);
      qtEdges.setFlag(Qt::BottomEdge, edges.bottom);
      if (QWindow* handle = window_->windowHandle())
        handle->startSystemResize(qtEdges);
      emit systemResizeStarted(qtEdges);
      return;
    }
  }
  // With WinBorder at 5 the title counts from y = 6 down. A title press leaves dragFlag_ false,
  // which is why the double-click test checks the title separately.
  const bool onTitle = TitleRect().contains(p) && p.y() > WinBorder;
  dragFlag_ = !onTitle && InDragZone(p.x(), p.y(), width(), height(), WinBorder);
  // The move starts once the pointer moves: the desktop takes the pointer for a move, and a
  // double-click would then never arrive.
  if (dragFlag_ || onTitle)
    movePress_ = p;
}

void TVistaForm::PointerMoved(QPoint p, Qt::MouseButtons held) {
  // The distance is horizontal plus vertical: with a start distance of 10, going from (50, 12) to
  // (56, 16) gives 6 + 4 and starts the move.
  if (movePress_ && (held & Qt::LeftButton) &&
      (p - *movePress_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared first, so further pointer moves cannot start a second move; the desktop may keep the
    // release to itself.
    movePress_.reset();
    if (QWindow* handle = window_->windowHandle())
      handle->startSystemMove();
    emit systemMoveStarted();
    return;
  }
  // Stays empty for a maximised or fixed-size window, which gives the arrow cursor everywhere.
  TEdges edges;
  if (CanFormResize && !Maximised())
    edges = ResizeEdges(p.x(), p.y(), width(), height(), WinBorder);
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Corners are tested before single edges, since a corner sets two edges and would otherwise get
  // a straight cursor.
  if ((edges.left && edges.top) || (edges.right && edges.bottom))
    shape = Qt::SizeFDiagCursor;
  else if ((edges.right && edges.top) || (edges.left && edges.bottom))
    shape = Qt::SizeBDiagCursor;
  else if (edges.left || edges.right)
    shape = Qt::SizeHorCursor;
  else if (edges.top || edges.bottom)
    shape = Qt::SizeVerCursor;
  setCursor(shape);
}

TVistaForm* FrameChildWindow(QWidget& window, const TCaptionButtons& buttons, bool canResize) {
  auto* frame = new TVistaForm(&window);
  frame->TitleColor = QColor(255, 255, 128);
  frame->BorderIcons = buttons;
  frame->CanFormResize = canResize;
  frame->SetIconArea(false);
  // The constructor laid the frame out with default settings. Forcing a refresh applies the ones
  // set here even though the window may not be visible yet.
  frame->RefreshFrame(true);
  return frame;
}

}  // namespace brindle::ui
