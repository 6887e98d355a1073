// The main window's commands on groups and posts, forwarded to the core.
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

#include "app/class_form.h"
#include "app/import_window.h"
#include "app/main_window.h"
#include "catalogue/group_commands.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "catalogue/post_operations.h"
#include "import/folder_import.h"
#include "postwindow/post_window.h"
#include "sharing/forum_user.h"
#include "sharing/server_address.h"
#include "sharing/share_download.h"
#include "sharing/share_upload.h"
#include "sharing/web_pages.h"
#include "ui/text_bridge.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/program_folder.h"
#include "util/version.h"

namespace brindle::app {

using ui::Tr;

namespace {

// The About box's lines about the maker, and the home page: values of this build.
constexpr const char* kHomePage = "https://brindle.example.org/";
constexpr const char* kMakerEmail = "brindle@example.org";

}  // namespace

void TForm1::GroupItemClick(int number) {
  kb_.GroupItemClick(number);
}

void TForm1::mnNewCategoryClick() {
  // The dialog only collects the name and the folder; a cancelled dialog leaves the groups as they
  // are.
  if (classForm_->exec() != QDialog::Accepted)
    return;
  CreateGroup(kb_, classForm_->GroupNameBytes(), classForm_->FolderBytes());
}

void TForm1::mnDelCategoryClick() {
  DeleteCurrentGroup(kb_);
}

// Returns -1 when no row is selected; SelectedPost() and SelectRow() treat negative rows the same
// way.
int TForm1::SelectedRow() const {
  const QModelIndexList rows = TopicView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TForm1::SelectRow(int row) {
  TopicView->clearSelection();
  if (row < 0)
    return;
  TopicView->selectRow(row);
  // Selecting a row from code sends no click, so the click's work, the post name in the status
  // line, is done by hand.
  TopicViewClick();
}

// Both results are set only when true is returned. False means that no row is selected or that the
// core has no data for that row, and the caller's strings then stay as they were.
bool TForm1::SelectedPost(std::string& name, std::string& title) const {
  const int row = SelectedRow();
  if (row < 0)
    return false;
  const auto shown = kb_.TopicList.TopicViewData(row);
  if (!shown)
    return false;
  name = shown->PostName;
  title = shown->Title;
  return true;
}

void TForm1::TopicViewClick() {
  std::string name, title;
  if (SelectedPost(name, title))
    frontEnd_.SetStatus(name);
}

void TForm1::sbViewFileClick() {
  std::string name, title;
  if (!SelectedPost(name, title))
    return;
  const TPostToOpen post = PostToView(kb_, name);
  PostWindow().ViewPost(post.FileName, title);
}

void TForm1::piEditClick() {
  std::string name, title;
  if (!SelectedPost(name, title))
    return;
  const TPostToOpen post = PostToEdit(kb_, name);
  // A post that may only be read opens for viewing, even though editing was asked for. For
  // editing, the row goes along with the file name and title.
  if (post.ReadOnly) {
    PostWindow().ViewPost(post.FileName, title);
  } else {
    PostWindow().EditPost(post.FileName, title, SelectedRow());
  }
}

void TForm1::sbNewClick() {
  // Asked before the post window is touched, so a refusal neither creates nor opens it.
  if (MayChangePosts(kb_))
    PostWindow().NewPost();
}

void TForm1::piNewClick() {
  PostWindow().NewPost();
}

void TForm1::sbPasteClick() {
  if (MayChangePosts(kb_))
    PostWindow().NewPostFromClipboard();
}

void TForm1::piDeleteClick() {
  std::string name, title;
  // Read before the delete, which changes the rows. After deleting row 4 of five rows, four remain
  // and min(4, 3) selects row 3, the new last one; after deleting the only row the result is -1.
  const int row = SelectedRow();
  if (!SelectedPost(name, title) || !DeletePost(kb_, name))
    return;
  // The row that took the deleted post's place is selected, so deleting can go on by keys.
  SelectRowQuietly(std::min(row, TopicView->model()->rowCount() - 1));
}

void TForm1::mnImportClick() {
  if (kb_.Catalogue.IsParkedGroup()) {
    // The text is translated first and then turned into bytes, the form in which the front end
    // takes its messages.
    frontEnd_.ShowInfo(ui::TextToBytes(Tr(kParkedGroupImportRefusal)));
    return;
  }
  formImport_->OpenImportWindow();
}

void TForm1::mnMakePackClick() {
  ParkCurrentGroup(kb_);
}

void TForm1::mnAboutClick() {
  const std::string text = std::string(kProgramTitle) + "\n\n    For Win2000/XP/Win7\n\n\n" +
                           "Brindle: a knowledge base for programming posts.\n" +
                           "Free software by the Brindle developers.\n\n" +
                           "Last updated: 2012.4.20\n\n" + "Home page: " + kHomePage + "\n" +
                           "E-mail: " + kMakerEmail + "\n";
  frontEnd_.ShowInfo(text, "About");
}

void TForm1::mnUserGuideClick() {
  // An installed program's guide (<prefix>/share/doc/brindle), else the guide of the source
  // tree the program was built from.
  std::vector<std::string> candidates;
  // The folder and the relative path are joined without a separator, so the folder's name has to
  // end in a slash.
  if (const std::string shipped = InstalledDataFolder(); !shipped.empty())
    candidates.push_back(shipped + "../doc/brindle/USER-GUIDE.md");
  // Added in every case, so the list is never empty and front() below is valid.
  candidates.push_back(BRINDLE_USER_GUIDE);
  for (const std::string& guide : candidates) {
    if (PathExists(guide)) {
      frontEnd_.OpenPath(guide);
      return;
    }
  }
  // Names the preferred place: the installed guide if there is a data folder, else the one in the
  // source tree.
  frontEnd_.ShowError("The user's guide was not found: " + candidates.front());
}

void TForm1::mnHomePageClick() {
  frontEnd_.OpenPath(kHomePage);
}

void TForm1::mnUserReportClick() {
  // The qualified name reaches the free function. Without `brindle::` the lookup would find this
  // method itself, which takes no argument; the same holds for the other forwarding methods below.
  brindle::mnUserReportClick(frontEnd_);
}

void TForm1::mnDonateClick() {
  brindle::mnDonateClick(frontEnd_);
}

void TForm1::piOpenPageClick() {
  std::string name, title;
  // The result is not tested here: with nothing selected, an empty name is passed on.
  SelectedPost(name, title);
  brindle::piOpenPageClick(kb_, name);
}

void TForm1::mnSetUserPassClick() {
  brindle::mnSetUserPassClick(frontEnd_, kb_.Settings);
}

void TForm1::mnShareServerClick() {
  ChangeSharingServer(frontEnd_, kb_.Settings);
}

void TForm1::mnUploadAllClick() {
  brindle::mnUploadAllClick(kb_);
}

void TForm1::mnShareDownloadClick() {
  brindle::mnShareDownloadClick(kb_);
}

void TForm1::piUploadOneClick() {
  std::string name, title;
  // Uploading needs a post, so without a selection nothing is passed to the sharing code.
  if (!SelectedPost(name, title))
    return;
  brindle::piUploadOneClick(kb_, name, title);
}

}  // namespace brindle::app
