// TSearchBar: the main window's search strip (the search box Edit1, the search button, the
// full-text check box) with Auto Locate's timer Timer1, and the Stop, All and duplicate check
// commands. The decisions are the core's (TSearchStrip, which asks the index upkeep); the bar
// runs the timer.
#pragma once

#include <QWidget>

#include "search/search_strip.h"

class QCheckBox;
class QLineEdit;
class QTimer;
class QToolButton;

namespace brindle {
class TKnowledgeBase;
}  // namespace brindle

namespace brindle::app {

class TIndexStatus;

class TSearchBar final : public QWidget {
  Q_OBJECT
 signals:
  // A search ended (or the hits of every group were dropped): the list shows what it found.
  void Searched();

 public:
  // `kb` and `index` must outlive the bar.
  TSearchBar(TKnowledgeBase& kb, TIndexStatus& index, QWidget* parent);

  // The search button, Enter and the timer: searches for the text (all posts when empty).
  void sbGoSearchClick();
  void sbStopSearchClick();
  void sbListAllClick();
  void mnCheckDupClick();
  // A search or duplicate check runs.
  bool SearchBusy() const;
  // Ctrl+Shift+F: the scope becomes every group and the text is searched there.
  void SearchEveryGroupClick();
  // The group changed: the hits of a search of every group are no longer shown.
  void GroupChanged();
  // The core's strip: what the last search found (GroupHits, ShowsEveryGroup).
  const TSearchStrip& Strip() const { return strip_; }

  QLineEdit* Edit1() const { return Edit1_; }
  QToolButton* sbGoSearch() const { return sbGoSearch_; }
  QCheckBox* cbFullSearch() const { return cbFullSearch_; }
  // The scope: every group when checked, the current group otherwise (key SearchEveryGroup).
  QCheckBox* cbEveryGroup() const { return cbEveryGroup_; }
  // Auto Locate's single-shot 300 ms timer; it also runs the start-up search.
  QTimer* Timer1() const { return Timer1_; }

 private:
  // The search the controls ask for now.
  TSearchRequest Request() const;
  // A change of the search text: Auto Locate (the setting Options › Auto Locate switches).
  void Edit1Change(const QString& text);
  void Timer1Timer();

  TKnowledgeBase& kb_;
  TIndexStatus& index_;
  TSearchStrip strip_;
  QLineEdit* Edit1_ = nullptr;
  QToolButton* sbGoSearch_ = nullptr;
  QCheckBox* cbFullSearch_ = nullptr;
  QCheckBox* cbEveryGroup_ = nullptr;
  QTimer* Timer1_ = nullptr;
};

}  // namespace brindle::app
