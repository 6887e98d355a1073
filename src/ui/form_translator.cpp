/*
 * Walks the widgets and menus of a window, passes each fixed text through a callback and stores
 * the answer. TranslateForm runs that walk with the engine's translation and then makes a second
 * pass for fonts; the other entry points, the event filter included, only choose which windows it
 * gets. Both passes share the exclusion lists and SkipComponent, so these should be set before
 * windows are translated.
 */
#include "ui/form_translator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "ui/text_bridge.h"
#include "ui/translate.h"
#include "util/translate_engine.h"

namespace brindle::ui {

using TVisit = std::function<QString(const QString&)>;

QString TranslateMnemonicText(const QString& text, const TVisit& visit) {
  qsizetype at = -1;
  // Stops before the last character, so a lone "&" at the end is no mnemonic. In "Save && &Exit"
  // the pair is jumped over and `at` becomes 8.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == u'&') {
      if (text[i + 1] != u'&') {
        at = i;
        break;
      }
      ++i;  // "&&" is a plain "&"
    }
  }
  if (at < 0)
    return visit(text);
  const QChar key = text[at + 1];
  const QString plain = text.left(at) + text.mid(at + 1);
  const QString translated = visit(plain);
  // Without a translation the marker must stay where it was: searching again would turn "Save &As"
  // into "S&ave As", at the first "a".
  if (translated == plain)
    return text;
  const qsizetype same = translated.indexOf(key, 0, Qt::CaseInsensitive);
  if (same >= 0)
    return translated.left(same) + u'&' + translated.mid(same);
  // The key goes after the words but before outer blanks: "&File " translated as "文件 " becomes
  // "文件(&F) ".
  const QString words = translated.trimmed();
  const qsizetype start = translated.indexOf(words);
  return translated.left(start) + words + QStringLiteral("(&") + key.toUpper() + u')' +
         translated.mid(start + words.size());
}

QString TrMnemonic(const char* text) {
  return TranslateMnemonicText(QString::fromUtf8(text),
                               [](const QString& plain) { return TranslateText(plain); });
}

namespace {

void VisitMenu(QMenu* menu, const TVisit& visit) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator())
      continue;
    if (!action->text().isEmpty())
      action->setText(TranslateMnemonicText(action->text(), visit));
    // An entry without a text can still carry a sub-menu, so this does not depend on the check
    // above.
    if (QMenu* sub = action->menu())
      VisitMenu(sub, visit);
  }
}

// The fixed texts of a control: the text a label, button or group box shows (edits, lists and
// scrolling views hold the user's data and are left alone), and any control's tool tip and
// the name and description a screen reader reads.
void VisitControl(QWidget* control, const TVisit& visit) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (!label->text().isEmpty())
      label->setText(TranslateMnemonicText(label->text(), visit));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (!button->text().isEmpty())
      button->setText(TranslateMnemonicText(button->text(), visit));
  } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
    if (!box->title().isEmpty())
      box->setTitle(visit(box->title()));
  }
  if (!control->toolTip().isEmpty())
    control->setToolTip(visit(control->toolTip()));
  if (!control->accessibleName().isEmpty())
    control->setAccessibleName(visit(control->accessibleName()));
  if (!control->accessibleDescription().isEmpty())
    control->setAccessibleDescription(visit(control->accessibleDescription()));
}

}  // namespace

TFormTranslator::TFormTranslator(const TTranslateEngine& engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

// Binary search finds entries only in sorted lists. The class name is compared exactly, so
// excluding a class does not exclude classes derived from it.
bool TFormTranslator::IsExcluded(const QObject* object) const {
  return std::binary_search(ExcludedClasses.begin(), ExcludedClasses.end(),
                            QString::fromLatin1(object->metaObject()->className())) ||
         (!object->objectName().isEmpty() &&
          std::binary_search(ExcludedNames.begin(), ExcludedNames.end(), object->objectName()));
}

void TFormTranslator::ForEachText(QWidget* window, const TVisit& visit) const {
  if (!window->windowTitle().isEmpty())
    window->setWindowTitle(visit(window->windowTitle()));
  VisitControl(window, visit);
  for (QObject* child : window->findChildren<QObject*>()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // A menu is a window of its own to Qt, so it needs the exemption here; other windows owned by
    // this one, such as dialogs, are left to their own translation.
    const bool otherWindow =
        widget != nullptr && widget->window() != window && qobject_cast<QMenu*>(widget) == nullptr;
    if (otherWindow || IsExcluded(child) || (SkipComponent && SkipComponent(child)))
      continue;
    if (auto* menu = qobject_cast<QMenu*>(child)) {
      // VisitMenu descends into sub-menus itself; visiting them here too would translate their
      // texts twice.
      if (qobject_cast<QMenu*>(menu->parentWidget()) == nullptr)  // sub-menus come with theirs
        VisitMenu(menu, visit);
    } else if (auto* control = qobject_cast<QWidget*>(child)) {
      VisitControl(control, visit);
    }
  }
}

void TFormTranslator::TranslateForm(QWidget* window) const {
  if (window == nullptr || !engine_.Active)
    return;
  ForEachText(window, [this](const QString& text) {
    const std::string bytes = TextToBytes(text);
    const std::string translated = engine_.Translate(bytes);
    // An untranslated text goes back as the original QString, so it is not altered by the
    // conversion to bytes and back.
    return translated == bytes ? text : BytesToText(translated);
  });
  QList<QWidget*> controls = window->findChildren<QWidget*>();
  // findChildren leaves out the window itself, whose font may need changing too.
  controls.prepend(window);
  for (QWidget* control : controls) {
    // Widgets without a font of their own inherit one; setting it on them would cut them off from
    // later changes to the parent's family.
    if (control->window() != window || !control->testAttribute(Qt::WA_SetFont) ||
        IsExcluded(control) || (SkipComponent && SkipComponent(control)))
      continue;
    const std::string family = TextToBytes(control->font().family());
    if (!engine_.HasFont(family))
      continue;
    // Changing a copy keeps the size, weight and style; only the family is replaced.
    QFont font = control->font();
    font.setFamily(BytesToText(engine_.TranslateFont(family)));
    control->setFont(font);
  }
}

void TFormTranslator::TranslateAllForms() const {
  for (QWidget* window : QApplication::topLevelWidgets())
    TranslateForm(window);
}

void TFormTranslator::TranslateFormByHandle(WId handle) const {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // internalWinId only reads the handle, whereas winId would create a native window for every
    // widget compared.
    if (window->internalWinId() == handle) {
      TranslateForm(window);
      return;
    }
  }
}

void TFormTranslator::TranslateShownWindows() {
  // Calling this again is harmless, as Qt keeps a single entry for the same filter object.
  qApp->installEventFilter(this);
}

bool TFormTranslator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && engine_.Active) {
    // Menus are translated with the window that owns them.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->isWindow() && qobject_cast<QMenu*>(widget) == nullptr)
      TranslateFormByHandle(widget->winId());
  }
  // The event is passed on, so the window still handles its own Show after its texts have changed.
  return QObject::eventFilter(watched, event);
}

}  // namespace brindle::ui
