/*
 * Carries out the main window's commands on the group or post they concern. Commands that open a
 * post first try OpenSelectedHit, which serves a hit of a search of every group by that hit's own
 * group; only when no hit is selected do they go on to the current group's post. The core decides
 * which file is opened and whether it is read-only, and the post window shows it. CreateDialogs
 * must have run before the new group and import commands, which use their dialogs without a null
 * check.
 */
#include "app/main_commands.h"

#include <QAbstractItemModel>
#include <QSysInfo>
#include <QTableView>
#include <algorithm>
#include <utility>

#include "app/class_form.h"
#include "app/deleted_posts_window.h"
#include "app/guide_window.h"
#include "app/hit_group.h"
#include "app/import_window.h"
#include "app/topic_list_view.h"
#include "catalogue/deleted_posts.h"
#include "catalogue/group_commands.h"
#include "catalogue/knowledge_base.h"
#include "catalogue/parking.h"
#include "catalogue/post_operations.h"
#include "import/folder_import.h"
#include "postwindow/post_window.h"
#include "search/group_hit_post.h"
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
constexpr const char* kHomePage = BRINDLE_HOME_PAGE;
constexpr const char* kMakerEmail = "brindle@example.org";

}  // namespace

// Makes no dialogs and does not call `postWindow`; the post window is asked for when a command
// first needs it.
TMainCommands::TMainCommands(TKnowledgeBase& kb, TFrontEnd& frontEnd, TTopicListView& list,
                             std::function<postwindow::TForm2&()> postWindow, QWidget& window)
    : QObject(&window),
      kb_(kb),
      frontEnd_(frontEnd),
      list_(list),
      postWindow_(std::move(postWindow)),
      window_(window) {}

void TMainCommands::CreateDialogs() {
  classForm_ = new TClassForm(kb_.Catalogue, frontEnd_, &window_);
  formImport_ = new TFormImport(kb_, frontEnd_, &window_);
}

void TMainCommands::mnNewCategoryClick() {
  if (classForm_->exec() != QDialog::Accepted)
    return;
  CreateGroup(kb_, classForm_->GroupNameBytes(), classForm_->FolderBytes(),
              classForm_->CodeLanguage());
  // Comes last because CreateGroup takes its values from the form's fields. A cancelled dialog
  // returned above and keeps what was typed.
  classForm_->ClearAfterCreate();
}

void TMainCommands::mnDelCategoryClick() {
  DeleteCurrentGroup(kb_);
}

// The result says whether a hit was selected, not whether a post was opened. Callers stop on true,
// as otherwise they would go on to treat the selection as a post of the current group.
bool TMainCommands::OpenSelectedHit(bool edit) {
  const TGroupHit* hit = list_.SelectedHit();
  if (hit == nullptr)
    return false;
  // Dereferenced only after a hit was found, since a selected hit implies that the list holds
  // group hits.
  const TGroupHits& hits = *list_.GroupHits();
  const TPostToOpen post = GroupHitToOpen(kb_, hits, *hit, edit);
  // An empty file name means there is nothing to open. The hit has still been dealt with, hence
  // true.
  if (post.FileName.empty())
    return true;
  TShownGroup group = ShownGroupOfHit(kb_.Catalogue, hits, *hit);
  // The core's answer wins over `edit`: a post that may not change is viewed even when editing was
  // asked for.
  if (post.ReadOnly)
    postWindow_().ViewPost(post.FileName, hit->Title, std::move(group));
  else
    postWindow_().EditPost(post.FileName, hit->Title, hit->Number, std::move(group));
  return true;
}

void TMainCommands::piGoToGroupClick() {
  const TGroupHit* hit = list_.SelectedHit();
  if (hit == nullptr)
    return;
  const TGroupPaths* paths = list_.GroupHits()->PathsOf(hit->Group);
  if (paths == nullptr)
    return;
  // Before the switch, so that the list already knows the post and its folder when the hit's group
  // becomes current.
  list_.RememberSelection(hit->PostName, paths->Folder);
  kb_.GroupItemClick(hit->Group);
}

void TMainCommands::sbViewFileClick() {
  if (OpenSelectedHit(false))
    return;
  std::string name, title;
  if (!list_.SelectedPost(name, title))
    return;
  const TPostToOpen post = PostToView(kb_, name);
  postWindow_().ViewPost(post.FileName, title);
}

void TMainCommands::piEditClick() {
  if (OpenSelectedHit(true))
    return;
  std::string name, title;
  if (!list_.SelectedPost(name, title))
    return;
  const TPostToOpen post = PostToEdit(kb_, name);
  // A read-only post opens for viewing, without the row number that EditPost takes.
  if (post.ReadOnly) {
    postWindow_().ViewPost(post.FileName, title);
  } else {
    postWindow_().EditPost(post.FileName, title, list_.SelectedRow());
  }
}

void TMainCommands::OpenSelectedPost() {
  // Asks for editing whatever the current group is: the hit may belong to another group, and
  // OpenSelectedHit falls back to viewing by itself. The read-only test below concerns the current
  // group alone.
  if (OpenSelectedHit(true))
    return;
  if (kb_.Catalogue.IsReadOnlyGroup()) {
    sbViewFileClick();
  } else {
    piEditClick();
  }
}

void TMainCommands::sbNewClick() {
  // Checked first, so a refusal neither makes nor shows the post window.
  if (MayChangePosts(kb_))
    postWindow_().NewPost();
}

void TMainCommands::piNewClick() {
  postWindow_().NewPost();
}

void TMainCommands::sbPasteClick() {
  if (MayChangePosts(kb_))
    postWindow_().NewPostFromClipboard();
}

void TMainCommands::piDeleteClick() {
  std::string name, title;
  // Read before the delete, which changes the rows. With five posts and row 4 selected, four
  // remain and min(4, 3) selects row 3; with row 1 selected, row 1 stays and is now the next post.
  const int row = list_.SelectedRow();
  if (!list_.SelectedPost(name, title) || !DeletePost(kb_, name))
    return;
  // The row that took the deleted post's place is selected, so deleting can go on by keys.
  list_.SelectRowQuietly(std::min(row, list_.TopicView()->model()->rowCount() - 1));
}

void TMainCommands::mnUndoDeleteClick() {
  if (kb_.DeletesToUndo.empty()) {
    UndoDelete(kb_);  // says that there is nothing to undo
    return;
  }
  // A copy, because UndoDelete works on the same list and the record is needed after it.
  const TDeletedRecord last = kb_.DeletesToUndo.back();
  // The post is selected only if the list shows the folder it came back to; the current group may
  // have changed since the delete.
  if (UndoDelete(kb_) && kb_.TopicList.GroupFolder() == last.Folder)
    list_.SelectPostNamed(last.Name);
}

void TMainCommands::mnDeletedPostsClick() {
  if (deletedPosts_ == nullptr)
    deletedPosts_ = new TDeletedPostsWindow(kb_, &window_);
  deletedPosts_->OpenDeletedPosts();
}

void TMainCommands::mnImportClick() {
  // A parked group is refused here with its own message, before the window's general check.
  if (kb_.Catalogue.IsParkedGroup()) {
    frontEnd_.ShowInfo(ui::TextToBytes(Tr(kParkedGroupImportRefusal)));
    return;
  }
  formImport_->OpenImportWindow();
}

void TMainCommands::mnMakePackClick() {
  ParkCurrentGroup(kb_);
}

void TMainCommands::mnAboutClick() {
  // The platform it really runs on, as the system names itself, and the Qt it runs with.
  const std::string platform =
      ui::TextToBytes(QSysInfo::prettyProductName() + QStringLiteral(", Qt ") + qVersion());
  const std::string text = std::string(kProgramTitle) + "\n\n    " +
                           frontEnd_.TrFormat("For %s", {platform}) + "\n\n\n" +
                           frontEnd_.Tr("Brindle: a knowledge base for programming posts.") + "\n" +
                           frontEnd_.Tr("Free software by the Brindle developers.") + "\n\n" +
                           frontEnd_.Tr("Last updated: 2012.4.20") + "\n\n" +
                           frontEnd_.TrFormat("Home page: %s", {kHomePage}) + "\n" +
                           frontEnd_.TrFormat("E-mail: %s", {kMakerEmail}) + "\n";
  frontEnd_.ShowInfo(text, frontEnd_.Tr("About"));
}

void TMainCommands::mnUserGuideClick() {
  const std::vector<std::string> folders = GuideFolders();
  // The first folder that has a guide wins. The error below names the first folder, so
  // GuideFolders must return at least one.
  for (const std::string& folder : folders) {
    if (const std::string guide = GuideFileIn(folder, kb_.Settings.Language); !guide.empty()) {
      if (guideWindow_ == nullptr)
        guideWindow_ = new TGuideWindow(&window_);
      guideWindow_->ShowGuide(guide);
      return;
    }
  }
  frontEnd_.ShowError(frontEnd_.TrFormat("The user's guide was not found: %s",
                                         {folders.front() + "USER-GUIDE.md"}));
}

void TMainCommands::mnHomePageClick() {
  frontEnd_.OpenPath(kHomePage);
}

void TMainCommands::mnUserReportClick() {
  // The qualifier is needed: inside the class the plain name finds this method, which takes no
  // arguments, and hides the core's function. The same holds for the other calls written with
  // brindle::.
  brindle::mnUserReportClick(frontEnd_);
}

void TMainCommands::mnDonateClick() {
  brindle::mnDonateClick(frontEnd_);
}

void TMainCommands::piOpenPageClick() {
  std::string name, title;
  list_.SelectedPost(name, title);
  brindle::piOpenPageClick(kb_, name);
}

void TMainCommands::mnSetUserPassClick() {
  brindle::mnSetUserPassClick(frontEnd_, kb_.Settings);
}

void TMainCommands::mnShareServerClick() {
  ChangeSharingServer(frontEnd_, kb_.Settings);
}

void TMainCommands::mnSharingGroupClick() {
  MakeCurrentGroupSharing(kb_);
}

void TMainCommands::mnUploadAllClick() {
  brindle::mnUploadAllClick(kb_);
}

void TMainCommands::mnShareDownloadClick() {
  brindle::mnShareDownloadClick(kb_);
}

void TMainCommands::piUploadOneClick() {
  std::string name, title;
  if (!list_.SelectedPost(name, title))
    return;
  brindle::piUploadOneClick(kb_, name, title);
}

}  // namespace brindle::app
