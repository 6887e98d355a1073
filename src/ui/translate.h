// The hook every fixed text of the windows passes through before it is shown.
#pragma once

#include <QString>

namespace brindle {
class TTranslateEngine;
}

namespace brindle::ui {

// The engine the windows translate with: the front end's Translator, set once by the
// program (and by tests); none means no translation. The engine must outlive its use.
void UseTranslator(const TTranslateEngine* engine);
const TTranslateEngine* Translator();

// The text as the user's language shows it; the text itself while no translation is active.
QString TranslateText(const QString& text);

}  // namespace brindle::ui
