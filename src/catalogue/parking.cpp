#include "catalogue/parking.h"

#include <unistd.h>

#include <exception>
#include <optional>

#include "catalogue/knowledge_base.h"
#include "catalogue/topic_entry.h"
#include "library/biglib.h"
#include "library/ordered_pool.h"
#include "util/atomic_file.h"
#include "util/error_text.h"
#include "util/files.h"
#include "util/strtools.h"

namespace brindle {
namespace {

constexpr int kMinPostsToPark = 100;
constexpr int kProgressStep = 100;
// Added to the names of a library pair while it is being written.
constexpr const char* kUnfinishedSuffix = ".tmp~park";

struct TParkedPost {
  std::string name;
  std::string title;
  std::string path;  // the post file
};

// What a run works on, taken when it starts: later group changes do not move it.
struct TParkingRun {
  int32_t group = 0;
  std::string groupFolder;
  std::string indexPath;
  std::string dataPath;
  std::vector<TParkedPost> posts;  // in topic list order
};

TParkingRun TakeRun(const TKnowledgeBase& kb) {
  const TGroupCatalogue& catalogue = kb.Catalogue;
  TParkingRun run{catalogue.CurrentGroup(),
                  catalogue.GroupFolder(),
                  catalogue.GroupLibIndexPath(),
                  catalogue.GroupLibDataPath(),
                  {}};
  const TTopicEntries& entries = kb.TopicList.Entries();
  run.posts.reserve(static_cast<size_t>(entries.Count()));
  for (int i = 0; i < entries.Count(); ++i) {
    const std::string entry = Trim(entries.Get(i));
    TParkedPost post;
    post.name = ExpandOldPostName(Trim(CopyBefore(entry, ':')));
    post.title = Trim(CopyAfter(entry, ':'));
    post.path = TPostStore::PostPath(run.groupFolder, post.name);
    run.posts.push_back(std::move(post));
  }
  return run;
}

std::vector<std::string> PostPaths(const TParkingRun& run) {
  std::vector<std::string> paths;
  paths.reserve(run.posts.size());
  for (const TParkedPost& post : run.posts)
    paths.push_back(post.path);
  return paths;
}

// Whether the group the run started on is still the current one with the same library.
bool StillCurrent(const TKnowledgeBase& kb, const TParkingRun& run) {
  const TGroupCatalogue& catalogue = kb.Catalogue;
  return catalogue.HasCurrentGroup() && catalogue.CurrentGroup() == run.group &&
         catalogue.GroupLibDataPath() == run.dataPath &&
         catalogue.GroupLibIndexPath() == run.indexPath;
}

// A post file that exists but cannot be read (a folder in its place, no permission).
class EUnreadablePost : public EFileError {
 public:
  using EFileError::EFileError;
};

// Writes every post of the run into `library`, the last topic entry first. Returns false when
// the run ended early: a post that could not be stored (its message was shown), Stop, the
// All command, a group change or the program's end.
bool WritePosts(TKnowledgeBase& kb, const TParkingRun& run, TBigLib& library) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TOperationRunner& operations = kb.Operations();
  const int total = static_cast<int>(run.posts.size());
  // Records are read and encoded ahead on worker threads, in the order they are written, so
  // the files are the same as those of a loop on one thread.
  TOrderedPool records(
      run.posts.size(),
      [&run, &library, total](size_t k) {
        const TParkedPost& post = run.posts[static_cast<size_t>(total - 1) - k];
        // A missing post is stored empty; one that is there but cannot be read stops the
        // parking rather than become an empty record.
        const TPostText text = TPostStore::ReadPostFile(post.path);
        if (text.State == TPostState::Unreadable)
          throw EUnreadablePost("Cannot read the post", post.path, text.Error);
        return library.TransformRecord(text.Text, true);
      },
      TOrderedPool::DefaultWorkers());
  for (int n = total - 1; n >= 0; --n) {
    const TParkedPost& post = run.posts[static_cast<size_t>(n)];
    std::string record;
    try {
      record = records.Next();
    } catch (const EUnreadablePost& error) {
      frontEnd.ShowError(
          frontEnd.TrFormat("The post %s cannot be read (%s); the group was not parked.",
                            {error.Path(), frontEnd.Tr(SystemErrorReason(error.SystemError()))}));
      return false;
    }
    if (const auto error = library.AddStoredRecord(post.name, std::move(record), post.title)) {
      frontEnd.ShowError(frontEnd.TrFormat(error->text, {error->file}));
      return false;
    }
    if (n % kProgressStep == 0) {
      operations.SetProgress(total - n, total);
      frontEnd.SetStatus(std::to_string(total - n) + "/" + std::to_string(total));
      frontEnd.ProcessPendingEvents();
    }
    if (operations.Stopping())
      return false;
  }
  return StillCurrent(kb, run);
}

// Marks the run's group parked in the catalogue and the groups file; on a write error the
// record is put back as it was, so that the catalogue in memory matches the file.
void MarkParked(TKnowledgeBase& kb, const TParkingRun& run, const TWriteLock& lock) {
  TGroupCatalogue& catalogue = kb.Catalogue;
  const TUserCategory before = catalogue.Group(run.group);
  catalogue.MarkGroupParked(run.group);
  try {
    catalogue.SaveGroup(lock, kb.GroupsFile(), run.group);
  } catch (...) {
    catalogue.GroupTable[static_cast<size_t>(run.group - 1)] = before;
    throw;
  }
}

}  // namespace

int64_t LibraryDataBound(const std::vector<std::string>& postPaths) {
  int64_t bound = 0;
  for (const std::string& path : postPaths)
    bound += RecordSizeBound(GetFileSize64(path), true);
  return bound;
}

namespace {

// A parking that was killed leaves its library pair under the unfinished names; nothing else
// writes them, so whoever holds the write lock may remove them.
void RemoveUnfinishedPair(const std::string& indexPath, const std::string& dataPath) {
  for (const std::string& path : {indexPath + kUnfinishedSuffix, dataPath + kUnfinishedSuffix})
    ::unlink(path.c_str());
}

// Writes the run's library under the unfinished names, moves it into place and marks the
// group parked, all under `lock`. Returns the outcome; the closing messages are the caller's.
TParkResult WriteLibrary(TKnowledgeBase& kb, const TParkingRun& run, const TWriteLock& lock,
                         std::string& done) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  RemoveUnfinishedPair(run.indexPath, run.dataPath);
  // The pair is written under temporary names and moved into place only when complete, so
  // a run that ends early (even killed) never leaves a half-written library where the
  // group's library belongs.
  TBigLib library;
  library.IndexFileName = run.indexPath + kUnfinishedSuffix;
  library.DataFileName = run.dataPath + kUnfinishedSuffix;
  library.CreateMode = true;
  library.ScrambleIndex = true;
  library.ScrambleRecords = true;
  library.Open();
  bool complete = false;
  try {
    complete = WritePosts(kb, run, library);
  } catch (...) {
    library.Discard();
    throw;
  }
  if (!complete) {
    const bool stopped = kb.Operations().Stopping();
    library.Discard();
    frontEnd.SetStatus(stopped ? frontEnd.Tr("User stopped.") : frontEnd.Tr("Parking failed."));
    return stopped ? TParkResult::Stopped : TParkResult::Failed;
  }

  done = frontEnd.TrFormat("Parking done, total: %d ", {std::to_string(library.Count())});
  frontEnd.SetStatus(done);
  bool placing = false;
  try {
    library.Close();
    // From here until the groups file is written, a complete library sits beside a group that
    // is not parked yet: nothing is lost, and parking again replaces it.
    placing = true;
    const std::string failed = MoveFilesInPlace(
        {{library.DataFileName, run.dataPath}, {library.IndexFileName, run.indexPath}});
    if (!failed.empty())
      throw EFileError("Writing file error!", failed, errno);
    MarkParked(kb, run, lock);
  } catch (...) {
    library.Discard();
    // The group stays unparked: no library of it stays behind either.
    if (placing) {
      ::unlink(run.dataPath.c_str());
      ::unlink(run.indexPath.c_str());
    }
    throw;
  }
  return TParkResult::Parked;
}

}  // namespace

void RemoveUnfinishedParkings(TKnowledgeBase& kb) {
  const std::optional<TWriteLock> lock = kb.TryLockForWriting();
  if (!lock)
    return;  // a parking may be running: its files are its own
  const TGroupCatalogue& catalogue = kb.Catalogue;
  for (int number = 1; number <= catalogue.GroupCount(); ++number) {
    if (Trim(catalogue.Group(number).Folder).empty())
      continue;
    const TGroupPaths paths = catalogue.PathsOf(number);
    RemoveUnfinishedPair(paths.LibIndexPath, paths.LibDataPath);
  }
}

namespace {

TParkResult Park(TKnowledgeBase& kb) {
  TFrontEnd& frontEnd = kb.FrontEnd();
  TGroupCatalogue& catalogue = kb.Catalogue;
  if (kb.TopicList.Entries().Count() < kMinPostsToPark) {
    frontEnd.ShowInfo(frontEnd.Tr("Less than 100 posts in this group, needn't park."));
    return TParkResult::Refused;
  }
  if (catalogue.IsParkedGroup()) {
    frontEnd.ShowInfo(frontEnd.Tr("It's already a parked group."));
    return TParkResult::Refused;
  }
  // Offsets in the index are 32-bit: refuse now rather than fail after writing most posts.
  if (LibraryDataBound(PostPaths(TakeRun(kb))) >= kMaxLibraryDataSize) {
    frontEnd.ShowError(
        frontEnd.Tr("This group is too large to park: its library could reach 2 GB."));
    return TParkResult::Refused;
  }
  // The question says what parking does: the group becomes read-only, and its files stay.
  if (!frontEnd.AskYesNo(frontEnd.Tr("Are you sure to park this group?") + "\r\n" +
                             frontEnd.Tr("The group becomes read-only; its post files stay in "
                                         "its folder beside the library."),
                         frontEnd.Tr("Confirmation"), false))
    return TParkResult::Refused;
  // Groups whose folders end in the same name share a library path: parking one must not
  // silently replace the library another group is read from.
  const std::string dataPath = catalogue.GroupLibDataPath();
  if ((PathExists(dataPath) || PathExists(catalogue.GroupLibIndexPath())) &&
      !frontEnd.AskYesNo(
          frontEnd.TrFormat("A library already exists at %s. Replace it?", {dataPath}),
          frontEnd.Tr("Confirmation"), false))
    return TParkResult::Refused;

  const std::string& libsDir = catalogue.PackedLibsDir();
  if (!FolderExists(libsDir) && !MakeDirPath(libsDir)) {
    frontEnd.ShowError(frontEnd.TrFormat("Can't create folder: %s", {libsDir}));
    return TParkResult::Failed;
  }

  // The whole move holds the write lock: no other writer adds a post to the folder that the
  // library would miss. The group and its list are taken as the files hold them now.
  std::string done;
  int32_t group = 0;
  TParkResult result = TParkResult::Refused;
  kb.Operations().Run(TOperationKind::Park, [&] {
    const TWriteLock lock = kb.LockForWriting(kParkingPurpose);
    if (!catalogue.ReloadGroups(kb.GroupsFile()) || catalogue.IsParkedGroup()) {
      frontEnd.SetStatus(frontEnd.Tr("Another program changed this group; it was not parked."));
      result = TParkResult::Failed;
      return;
    }
    kb.TopicList.CatchUp();
    const TParkingRun run = TakeRun(kb);
    group = run.group;
    result = WriteLibrary(kb, run, lock, done);
  });
  if (result != TParkResult::Parked)
    return result;
  frontEnd.ShowInfo(done);
  frontEnd.ShowInfo(frontEnd.Tr("This group has been parked sucessfully."));
  kb.SelectGroupByNumber(group);
  return TParkResult::Parked;
}

}  // namespace

TParkResult ParkCurrentGroup(TKnowledgeBase& kb) {
  // The questions come before the move starts, so that nothing shows a running operation
  // while the user answers them.
  if (!kb.Operations().MayStart())
    return TParkResult::Refused;
  return Park(kb);
}

}  // namespace brindle
