// Translation of whole windows: captions, texts, hints, menu entries and fonts.
//
// A window's translatable parts are the window title and, for every widget and menu it
// owns (in creation order), unless excluded: the text of labels and buttons (never of edits,
// lists and scrolling views, which hold the user's data), the tool tip, the font family of
// a widget with its own font, and the texts of menu entries, sub-menus included.
#pragma once

#include <QObject>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace brindle {
class TTranslateEngine;
}

namespace brindle::ui {

// A text with a keyboard mnemonic ("&File ") translated by `translate` without its "&"; the
// translation gets the "&" before the same letter, or "(&F)" after its words when it lacks
// that letter. A text without a mnemonic is translated as it is.
QString TranslateMnemonicText(const QString& text,
                              const std::function<QString(const QString&)>& translate);

// A fixed text with a mnemonic (UTF-8 source literal) through TranslateText, as above.
QString TrMnemonic(const char* text);

class TFormTranslator final : public QObject {
 public:
  // `engine` must outlive the translator.
  explicit TFormTranslator(const TTranslateEngine& engine, QObject* parent = nullptr);

  // Class names (QMetaObject::className) and object names left alone, kept sorted.
  QStringList ExcludedClasses;
  QStringList ExcludedNames;
  // When set and true for an object, it is left alone.
  std::function<bool(const QObject*)> SkipComponent;

  bool IsExcluded(const QObject* object) const;

  // Nothing while the engine is not active.
  void TranslateForm(QWidget* window) const;
  // Every top-level window of the application, in the application's order.
  void TranslateAllForms() const;
  // The first top-level window with that native handle, if any.
  void TranslateFormByHandle(WId handle) const;

  // From now on every top-level window that is shown is translated (an application-wide
  // event filter).
  void TranslateShownWindows();

  // Calls `visit` with every translatable text of `window` (not fonts), excluded parts left
  // out, and stores what it returns; TranslateForm is this with the engine's translation.
  void ForEachText(QWidget* window, const std::function<QString(const QString&)>& visit) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TTranslateEngine& engine_;
};

}  // namespace brindle::ui
