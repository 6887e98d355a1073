// What a screen reader learns about the windows beyond what Qt tells it by itself.
//
// Qt gives a top-level QWidget the role of a plain client area, so a window framed by the
// skinned frame (or any QWidget window) reads as a "filler". The factory installed here gives
// every top-level widget the role of a frame (a dialog for QDialog) and its caption as name.
// It also lists the window's open popup menus as its children: Qt leaves popups out of the
// application's children and out of their parent widget's, so without this an open menu and
// its entries are nowhere in the tree.
#pragma once

class QWidget;

namespace brindle::ui {

// Installs the window factory (again: no second copy) once the QApplication exists.
void InstallAccessibleWindows();

// `widget`'s shown text changed (a status line): a screen reader announces its new name.
void AnnounceTextChange(QWidget& widget);

}  // namespace brindle::ui
