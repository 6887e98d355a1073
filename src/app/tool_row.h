// TToolRow: the main window's row of tool buttons in the frame's icon area, with the place
// on its right where the menus' buttons go. It draws its style sheet and is a drag area of
// the frame; what the buttons do is connected by the window.
#pragma once

#include <QWidget>

class QToolButton;

namespace brindle::app {

class TToolRow final : public QWidget {
  Q_OBJECT
 public:
  explicit TToolRow(QWidget* parent);

  // The look in the skinned frame (transparent, the frame shows through) or in the desktop's
  // frame (a gradient of its own).
  void SetSkinned(bool skinned);
  // The buttons' pictures from the skin folder, else the built-in ones.
  void LoadSkinPictures();
  // New and Paste follow whether the current group may change.
  void EnableChanges(bool writable);

  QToolButton* sbQuit() const { return sbQuit_; }
  QToolButton* sbShowGroup() const { return sbShowGroup_; }
  QToolButton* sbListAll() const { return sbListAll_; }
  QToolButton* sbEditFile() const { return sbEditFile_; }
  QToolButton* sbViewFile() const { return sbViewFile_; }
  QToolButton* sbNew() const { return sbNew_; }
  QToolButton* sbPaste() const { return sbPaste_; }
  QToolButton* sbStopSearch() const { return sbStopSearch_; }
  QToolButton* sbSave() const { return sbSave_; }  // hidden; follows the post window's Save
  // The menus' buttons, right-aligned in the row.
  QWidget* ToolBarMenu() const { return ToolBarMenu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QToolButton* sbQuit_ = nullptr;
  QToolButton* sbShowGroup_ = nullptr;
  QToolButton* sbListAll_ = nullptr;
  QToolButton* sbEditFile_ = nullptr;
  QToolButton* sbViewFile_ = nullptr;
  QToolButton* sbNew_ = nullptr;
  QToolButton* sbPaste_ = nullptr;
  QToolButton* sbStopSearch_ = nullptr;
  QToolButton* sbSave_ = nullptr;
  QToolButton* sbDivide_ = nullptr;  // hidden
  QWidget* ToolBarMenu_ = nullptr;
};

}  // namespace brindle::app
