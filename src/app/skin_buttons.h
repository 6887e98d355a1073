// Tool button pictures: a built-in picture, replaced by a bitmap from the skin folder.
#pragma once

#include <string>

class QIcon;
class QToolButton;

namespace brindle::app {

// Gives `button` its picture: the bitmap `file` when it can be read (its left half is the
// normal picture, its right half the disabled one; the colour of its lower left pixel is
// transparent), else `builtIn`. The caption is emptied either way.
void SetSkinPicture(QToolButton& button, const std::string& file, const QIcon& builtIn);

}  // namespace brindle::app
