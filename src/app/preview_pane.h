// The main window's preview of the selected post: read-only, filled once the selection has
// stayed put for a moment (arrowing through the list reads nothing), at most the first
// 64 KB of the post, decorated as the post window decorates it; a double-click opens a link.
#pragma once

#include <QTextEdit>
#include <functional>
#include <optional>
#include <string>

#include "posttext/shown_group.h"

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

  // The selected row's post: at most the given number of its first bytes, its group (its code
  // language, its "Colour as" choice, its attachments) and its post name.
  struct TShownPost {
    std::string Text;
    TShownGroup Group;
    std::string Name;
  };
  // The selected row's post; nullopt when no row is selected. May throw when the post cannot
  // be read.
  using TSelectedPost = std::function<std::optional<TShownPost>(size_t maxBytes)>;

  // `kb`, `frontEnd` and `host` must outlive the pane.
  TPreviewPane(TKnowledgeBase& kb, TFrontEnd& frontEnd, const postwindow::TPostWindowHost& host,
               TSelectedPost selectedPost, QWidget* parent);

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
  std::string AttachFolder() const { return attachFolder_; }

  TKnowledgeBase& kb_;
  TFrontEnd& frontEnd_;
  const postwindow::TPostWindowHost& host_;
  TSelectedPost selectedPost_;
  postwindow::TCodeColouring* codeColouring_ = nullptr;  // a child of the document
  std::string attachFolder_;                             // of the post shown
};

}  // namespace brindle::app
