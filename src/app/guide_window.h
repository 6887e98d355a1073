// TGuideWindow: the user's guide inside the program (Help › User's Guide), read-only, with its
// pictures (never wider than the window), in the user's language when the guide has that edition:
// Markdown that Qt renders, so no other program is needed to read it. The text has a keyboard
// cursor, so that it is read line by line with the arrows, and a find field.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QTextBrowser;

namespace brindle::ui {
class TVistaForm;
}  // namespace brindle::ui

namespace brindle::app {

// The folders that may hold the guide, in order: the installed program's documentation
// (<prefix>/share/doc/brindle/), then the docs/ of the source tree it was built from.
std::vector<std::string> GuideFolders();

// The guide's file in `folder` for the language file `language` ("Chinese.lng": the Chinese
// edition USER-GUIDE.zh.md when it is there), else USER-GUIDE.md; empty when neither exists.
std::string GuideFileIn(const std::string& folder, const std::string& language);

class TGuideWindow final : public QDialog {
  Q_OBJECT
 public:
  explicit TGuideWindow(QWidget* parent);

  // Shows the guide at `path` (a Markdown file; its pictures are found beside it).
  void ShowGuide(const std::string& path);

  QTextBrowser* Browser() const { return browser_; }
  // The find field under the text: Ctrl+F shows it, Enter and F3 find the next match (from
  // the top again after the last), Esc hides it.
  QLineEdit* FindField() const { return find_; }
  // Finds the find field's text after the keyboard cursor; false when it is not in the guide.
  bool FindNext();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows every picture at most as wide as the text's room, its height in proportion; a
  // narrower picture at its own size.
  void FitPictures();

  QTextBrowser* browser_ = nullptr;
  QLineEdit* find_ = nullptr;
  ui::TVistaForm* frame_ = nullptr;
};

}  // namespace brindle::app
