#include "ui/translate.h"

namespace brindle::ui {

QString TranslateText(const QString& text) {
  return text;
}

}  // namespace brindle::ui
