// TForm2: the post window. One instance, created on first use and kept; shown modally over
// the main window to view, edit or write a post. Saving goes through the core's SavePost.
#pragma once

#include <QDialog>
#include <string>

#include "catalogue/post_operations.h"

class QFrame;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::postwindow {

class TPostWindowHost;

class TForm2 final : public QDialog {
  Q_OBJECT
 public:
  TForm2(TKnowledgeBase& kb, TFrontEnd& frontEnd, TPostWindowHost& host, QWidget* mainWindow);

  // The four ways of opening; each returns when the window has closed.
  void ViewPost(const std::string& fileName, const std::string& title);
  void EditPost(const std::string& fileName, const std::string& title, int32_t topicIndex);
  void NewPost();
  void NewPostFromClipboard();

  void sbSaveClick();
  void sbCloseClick();
  void sbWordWrapClick();

  // The status bar shows two blanks followed by `text`.
  void ShowStatus(const QString& text);
  // The post window's Save button and the main window's together.
  void SetSaveEnabled(bool on);
  void SetSaveVisible(bool on);

  const std::string& PostFileName() const { return post_.PostFileName; }
  int32_t TopicIndex() const { return post_.TopicIndex; }

  QFrame* TopicPanel = nullptr;
  QLabel* LabelTopic = nullptr;
  QLineEdit* edTopic = nullptr;
  QToolButton* sbFind = nullptr;
  QToolButton* sbWordWrap = nullptr;
  QTextEdit* RichEdit1 = nullptr;
  QFrame* PanelButtons = nullptr;
  QToolButton* sbSave = nullptr;
  QToolButton* sbClose = nullptr;
  QLabel* StatusBar1 = nullptr;

 public slots:
  void reject() override;  // Esc and the frame's close button close as sbClose does

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void InitEditor();
  // Reads the post file into the editor and decorates it.
  void LoadPostText(const std::string& fileName);
  // Puts the first whole-word "Accepted Answer" on the top line.
  void ScrollToAnswer();
  void ShowPostWindow();
  void ResetEditState();
  void RichEdit1Change(bool body);
  void SetMode(const QString& caption, bool readOnly, const QColor& labelColour);
  void ShowPositionAt(const QPoint& viewportPos);
  // The editor's text as the post file holds it: lines with CR LF, code-page bytes.
  std::string BodyBytes() const;

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  TPostWindowHost& host_;
  QWidget* mainWindow_;
  TOpenPost post_;
  bool trackChanges_ = false;  // TrackChanges: changes enable Save
  bool bodyChanged_ = false;   // since the post was loaded
  bool titleChanged_ = false;
  int answerPosition_ = -1;  // where the view scrolls to when shown; -1: nowhere
};

}  // namespace brindle::postwindow
