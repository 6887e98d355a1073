// The main window's preview of the selected post: read-only, filled once the selection has
// stayed put for a moment (arrowing through the list reads nothing), at most the first
// 64 KB of the post, decorated as the post window decorates it; a double-click opens a link.
#pragma once

#include <QTextEdit>
#include <functional>
#include <string>

class QTimer;

namespace brindle {
class TFrontEnd;
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::postwindow {
class TCodeColouring;
class TPostWindowHost;
}  // namespace brindle::postwindow

namespace brindle::app {

class TPreviewPane final : public QTextEdit {
 public:
  // How long the selection must stay put before the post is read.
  static constexpr int kSettleMs = 150;

  // `selectedPost` gives the post name of the selected row, empty when none is selected.
  // `kb`, `frontEnd` and `host` must outlive the pane.
  TPreviewPane(TKnowledgeBase& kb, TFrontEnd& frontEnd, const postwindow::TPostWindowHost& host,
               std::function<std::string()> selectedPost, QWidget* parent);

  // The selection or the rows changed: the pane is filled kSettleMs after the last call.
  // Nothing happens while the pane is off.
  void SelectionMoved();
  // Fills the pane with the selected post now; a post that cannot be read shows a note.
  void ShowSelectedPost();

  QTimer* SettleTimer = nullptr;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::string AttachFolder() const;

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  const postwindow::TPostWindowHost& host_;
  std::function<std::string()> selectedPost_;
  postwindow::TCodeColouring* codeColouring_ = nullptr;  // a child of the document
};

}  // namespace brindle::app
