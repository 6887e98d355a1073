// What the post window uses of the main window, besides the core's state.
#pragma once

#include <QString>

namespace brindle::postwindow {

class TPostWindowHost {
 public:
  virtual ~TPostWindowHost() = default;
  // The main window's own Save button follows the post window's.
  virtual void SetMainSaveEnabled(bool on) = 0;
  // The text of the main window's search box (its words are marked in a shown post).
  virtual QString SearchText() const = 0;
  // The option "Highlight Delphi Keywords".
  virtual bool HighlightDelphiKeywords() const = 0;
};

}  // namespace brindle::postwindow
