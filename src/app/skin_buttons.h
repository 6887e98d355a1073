// Tool button pictures: a built-in picture, replaced by a bitmap from the skin folder.
#pragma once

#include <string>

#include <QIcon>

class QToolButton;

namespace brindle::app {

// Gives `button` its picture: the bitmap `file` when it can be read, else the built-in one
// of the same name (`name`, the resource ":/skin/" + name). A bitmap's left half is the
// normal picture, its right half the disabled one; the colour of its lower left pixel is
// transparent. The caption is emptied either way.
void SetSkinPicture(QToolButton& button, const std::string& file, const char* name);
// SetSkinPicture with the bitmap `name` of the skin folder in the program's data.
void LoadSkinPicture(QToolButton& button, const char* name);

// The built-in picture `name` as an icon for menu entries, whatever the skin folder holds.
QIcon BuiltInPicture(const char* name);

}  // namespace brindle::app
