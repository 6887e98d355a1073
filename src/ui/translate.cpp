/*
 * Holds the one engine the windows share and passes their texts through it, from QString to
 * code-page bytes and back.
 */
#include "ui/translate.h"

#include "ui/text_bridge.h"
#include "util/translate_engine.h"

namespace brindle::ui {
namespace {

const TTranslateEngine* engine = nullptr;

}  // namespace

void UseTranslator(const TTranslateEngine* translator) {
  engine = translator;
}

const TTranslateEngine* Translator() {
  return engine;
}

QString TranslateText(const QString& text) {
  if (engine == nullptr || !engine->Active || text.isEmpty())
    return text;
  const std::string bytes = TextToBytes(text);
  const std::string translated = engine->TranslateText(bytes);
  // An unchanged result returns the original QString, so characters the code page can't hold
  // survive.
  return translated == bytes ? text : BytesToText(translated);
}

}  // namespace brindle::ui
