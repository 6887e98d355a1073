// The hook every fixed text of the windows passes through before it is shown.
#pragma once

#include <QString>

namespace brindle::ui {

// The text as the user's language shows it; the text itself while no translation is active.
QString TranslateText(const QString& text);

}  // namespace brindle::ui
