/*
 * Keeps the one style manager as a child of the application object and passes a changed frame look
 * on to the registered frames.
 */
#include "ui/vista_style_man.h"

#include <QCoreApplication>
#include <algorithm>

#include "ui/vista_form.h"

namespace brindle::ui {

TVistaStyleMan& TVistaStyleMan::Instance() {
  QCoreApplication* app = QCoreApplication::instance();
  if (auto* existing = app->findChild<TVistaStyleMan*>(QString(), Qt::FindDirectChildrenOnly))
    return *existing;
  // Parenting it to the application is what lets the next call's search find it.
  return *new TVistaStyleMan(app);
}

void TVistaStyleMan::Register(TVistaForm* frame) {
  frames_.push_back(frame);
}

void TVistaStyleMan::Unregister(TVistaForm* frame) {
  std::erase(frames_, frame);
}

void TVistaStyleMan::SetSystemFrame(bool on) {
  if (on == systemFrame_)
    return;
  systemFrame_ = on;
  // Walks a copy, so the loop stays valid if frames register or unregister during ApplyLook.
  for (TVistaForm* frame : std::vector<TVistaForm*>(frames_))
    frame->ApplyLook();
}

}  // namespace brindle::ui
