#include "app/guide_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/text_bridge.h"
#include "ui/vista_form.h"
#include "util/files.h"
#include "util/program_folder.h"

namespace brindle::app {

std::vector<std::string> GuideFolders() {
  std::vector<std::string> folders;
  if (const std::string shipped = InstalledDataFolder(); !shipped.empty())
    folders.push_back(shipped + "../doc/brindle/");
  folders.push_back(BRINDLE_DOCS_DIR);
  return folders;
}

std::string GuideFileIn(const std::string& folder, const std::string& language) {
  std::vector<std::string> names;
  if (language == "Chinese.lng")
    names.push_back("USER-GUIDE.zh.md");
  names.push_back("USER-GUIDE.md");
  for (const std::string& name : names) {
    if (PathExists(folder + name))
      return folder + name;
  }
  return {};
}

TGuideWindow::TGuideWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GuideWindow"));
  setWindowTitle(ui::Tr("User's Guide"));
  setModal(false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("GuideText"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(820, 720);
  frame_ = ui::FrameChildWindow(*this, TCaptionButtons{true, true, true}, true);
}

void TGuideWindow::ShowGuide(const std::string& path) {
  // The pictures' paths are relative to the guide's own folder.
  browser_->setSource(QUrl::fromLocalFile(ui::PathToText(path)), QTextDocument::MarkdownResource);
  show();
  raise();
  activateWindow();
}

}  // namespace brindle::app
