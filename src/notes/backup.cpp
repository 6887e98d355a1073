/*
 * Backs up the knowledge base to a gzip-compressed tar archive and restores such an archive into a
 * new or empty folder. A backup first collects relative paths in a TBackupSelection, then streams
 * them to a temporary file beside the target, and a rename puts that file in place once the
 * archive is complete. A restore reads the archive twice: CheckArchive walks the entries without
 * writing anything, and RestoreEntries extracts them only after that pass has accepted them all,
 * so it does not repeat the checks. A stop by the user or a refused archive is reported through
 * the counts and the log, while file errors are thrown as EFileError.
 */
#include "notes/backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "catalogue/knowledge_base.h"
#include "util/atomic_file.h"
#include "util/files.h"
#include "util/frontend.h"
#include "util/program_folder.h"
#include "util/strtools.h"
#include "util/unique_fd.h"

namespace brindle {
namespace {

using TArchive = std::unique_ptr<archive, int (*)(archive*)>;
using TEntry = std::unique_ptr<archive_entry, void (*)(archive_entry*)>;

// The files of the knowledge base folder that are the user's (besides the groups file).
constexpr const char* kUserFiles[] = {"Setting.ini",  "ShareMD5List.ini", "UploadedList.ini",
                                      "Uploaded.log", "Error.Log",        "MD5Data.dat"};

// Resolves symbolic links, so that comparisons of the result are between real locations. With a
// null second argument realpath allocates the buffer with malloc, hence the std::free deleter. A
// path that cannot be resolved, such as a missing file, gives an empty string.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  return real ? std::string(real.get()) : std::string();
}

// The folder of `path`, "." when it names none.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  // A slash at position 0 is the root folder: "/a.tar.gz" gives "/", where substr(0, 0) would give
  // an empty name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `text` with its control bytes shown as "?", for a message.
std::string Printable(std::string text) {
  for (char& c : text) {
    // The cast keeps bytes from 128 up, as in UTF-8 names, from comparing as negative numbers and
    // turning into "?".
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      c = '?';
  }
  return text;
}

// Why an archive is not restored: a fixed reason and what it names.
struct TRefusal {
  // An English text that RestoreBackup translates; Detail is appended to it untranslated, after a
  // space.
  std::string Reason;
  std::string Detail;
};

std::string BaseName(const std::string& path) {
  const std::string trimmed = WithoutTrailingSlash(path);
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// What a backup leaves out of a folder it takes: the lock, journals, temporary files, the
// post window's scratch file.
bool LeftOut(const std::string& name) {
  // The prefix counts only at the start of a name, ".tmp~" anywhere in it. The test applies to
  // names met while walking a folder; a path given to TBackupSelection::Add directly is not
  // tested.
  return name.starts_with(".brindle-") || name.find(".tmp~") != std::string::npos ||
         name == "TempEdit.txt";
}

// The entries a backup takes, as paths relative to the knowledge base folder.
class TBackupSelection {
 public:
  // `excluded` holds absolute, resolved paths, because they are compared with such paths. The root
  // keeps its trailing "/" so that the prefix test in Add does not take a sibling for a child:
  // "/kb2/x" does not start with "/kb/".
  explicit TBackupSelection(std::set<std::string> excluded)
      : root_(WithTrailingSlash(RealPath(ProgramFolder()))), excluded_(std::move(excluded)) {}

  // Adds the file or folder `path` when it lies inside the knowledge base folder; false
  // otherwise.
  bool Add(const std::string& path) {
    // Links are resolved before the prefix test, so a path that lies in the folder by name but
    // leads out of it through a link gives false.
    const std::string real = RealPath(path);
    if (real.empty())
      return true;  // nothing to take
    // The resolved path has no trailing slash, so the prefix test below would reject the knowledge
    // base folder itself.
    if (real + "/" == root_)
      return AddFolder("", false);
    if (!real.starts_with(root_))
      return false;
    // With root "/kb/", the path "/kb/Notes/a.txt" becomes "Notes/a.txt".
    const std::string relative = real.substr(root_.size());
    struct stat info {};
    if (::lstat(real.c_str(), &info) != 0)
      return true;
    if (S_ISDIR(info.st_mode))
      return AddFolder(relative + "/", true);
    // The set absorbs a file reached both by its own path and through its folder. CheckArchive
    // refuses an archive that holds an entry twice, so this keeps backups restorable.
    if (S_ISREG(info.st_mode) && !excluded_.contains(real))
      files_.insert(relative);
    return true;
  }

  const std::set<std::string>& Folders() const { return folders_; }
  const std::set<std::string>& Files() const { return files_; }
  const std::string& Root() const { return root_; }

 private:
  // `relative` ends in "/" (or is "" for the knowledge base folder itself, whose sub-folders
  // are not all the user's: only its files and Attach/ are taken).
  bool AddFolder(const std::string& relative, bool recursive) {
    // Recorded before the contents are read, so an empty folder gets an entry too. The knowledge
    // base folder itself gets none.
    if (!relative.empty())
      folders_.insert(relative);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir((root_ + relative).c_str()),
                                                  ::closedir);
    if (!dir)
      return true;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || LeftOut(name))
        continue;
      const std::string path = relative + name;
      struct stat info {};
      // lstat does not follow links, so a symbolic link is neither a folder nor a regular file
      // here and is not taken. CheckArchive accepts no other kinds of entry.
      if (::lstat((root_ + path).c_str(), &info) != 0)
        continue;
      // The name matters only at the top level: once "Attach/" is entered, the recursive call
      // takes whatever folders lie below it.
      if (S_ISDIR(info.st_mode) && (recursive || name == "Attach"))
        AddFolder(path + "/", true);
      else if (S_ISREG(info.st_mode) && !excluded_.contains(root_ + path))
        files_.insert(path);
    }
    return true;
  }

  std::string root_;
  std::set<std::string> excluded_;
  std::set<std::string> folders_;
  std::set<std::string> files_;
};

// Does not return. It must run while `a` still holds the error of the failed call; EIO stands in
// when libarchive gives no positive error number.
void ThrowArchiveError(archive* a, const std::string& path) {
  const int error = archive_errno(a);
  throw EFileError("Writing file error!", path + " (" + archive_error_string(a) + ")",
                   error > 0 ? error : EIO);
}

// Adds the folder or file `relative` of `root` to the archive.
int64_t AddEntry(archive* out, const std::string& root, const std::string& relative, bool folder,
                 const std::string& archivePath) {
  const std::string path = root + relative;
  // O_NOFOLLOW makes the open fail if a link has replaced the file since it was selected. fstat on
  // the descriptor ties the size and times in the header to the very file that is read.
  TUniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0)
    throw EFileError("The file cannot be read:", path, errno);
  const TEntry entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname(entry.get(), relative.c_str());
  archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
  archive_entry_set_perm(entry.get(), info.st_mode & 07777);
  archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  // The size goes into the header ahead of the data, so the loop below has to deliver that many
  // bytes.
  archive_entry_set_size(entry.get(), folder ? 0 : info.st_size);
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK)
    ThrowArchiveError(out, archivePath);
  if (folder)
    return 0;
  char buffer[256 * 1024];
  int64_t written = 0;
  // A file of 300 KB takes two reads, 256 KB and 44 KB. A file that shrinks during the backup
  // reaches end of file early and fails it.
  while (written < info.st_size) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      throw EFileError("The file cannot be read:", path, errno);
    if (got == 0)
      throw EFileError("The file cannot be read:", path, EIO);  // cut short meanwhile
    if (archive_write_data(out, buffer, static_cast<size_t>(got)) != got)
      ThrowArchiveError(out, archivePath);
    written += got;
  }
  return written;
}

// Accepts a tar archive under any compression libarchive detects. Returns a null pointer when
// opening fails, which callers must test before reading.
TArchive OpenForReading(const std::string& archivePath) {
  TArchive in(archive_read_new(), archive_read_free);
  archive_read_support_filter_all(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 256 * 1024) != ARCHIVE_OK)
    return TArchive(nullptr, archive_read_free);
  return in;
}

// Reads the whole archive: nullopt when every entry may be restored, else why not.
std::optional<TRefusal> CheckArchive(const std::string& archivePath, int& files) {
  TArchive in = OpenForReading(archivePath);
  if (!in)
    return TRefusal{"it cannot be read as a .tar.gz archive", {}};
  bool groupsFile = false;
  std::set<std::string> seen;
  archive_entry* entry = nullptr;
  char buffer[256 * 1024];
  for (;;) {
    const int status = archive_read_next_header(in.get(), &entry);
    if (status == ARCHIVE_EOF)
      break;
    // Warnings count as damage too. RestoreEntries simply ends at the first status other than
    // ARCHIVE_OK, so this pass has to see ARCHIVE_OK for each entry.
    if (status != ARCHIVE_OK)
      return TRefusal{"it is damaged:", archive_error_string(in.get())};
    const char* raw = archive_entry_pathname(entry);
    std::string path = raw == nullptr ? std::string() : raw;
    const auto type = archive_entry_filetype(entry);
    // Folder entries end in "/", which IsSafeArchivePath would refuse as an empty last part:
    // "Attach/" is checked as "Attach". It also makes a folder and a file of the same name collide
    // in `seen`.
    if (type == AE_IFDIR && path.ends_with("/"))
      path.pop_back();
    if (!IsSafeArchivePath(path))
      return TRefusal{"it holds a path that would leave the folder:", Printable(path)};
    // A hard link can carry the type of a regular file, so it is asked for separately.
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr)
      return TRefusal{"it holds an entry that is neither a file nor a folder:", Printable(path)};
    if (!seen.insert(path).second)
      return TRefusal{"it holds an entry twice:", Printable(path)};
    if (type == AE_IFREG) {
      ++files;
      // The whole path is compared, so a groups file inside a sub-folder does not count.
      groupsFile = groupsFile || path == BaseName(ProgramIniName());
    }
    // The data is read and dropped, so that damage inside a file is found before anything is
    // written.
    for (;;) {
      const la_ssize_t got = archive_read_data(in.get(), buffer, sizeof buffer);
      if (got == 0)
        break;
      if (got < 0)
        return TRefusal{"it is damaged:", archive_error_string(in.get())};
    }
  }
  if (!groupsFile)
    return TRefusal{"it holds no groups file: it is no backup of a knowledge base", {}};
  return std::nullopt;
}

// Makes the folders of `relative` below `root` (which exists).
void MakeFoldersFor(const std::string& root, const std::string& relative) {
  // For "a/b/c.txt" this makes "a", then "a/b"; the part after the last slash is not made. A
  // caller that wants a folder itself therefore appends "/". EEXIST is normal, since entries share
  // folders.
  for (size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', slash + 1)) {
    const std::string folder = root + relative.substr(0, slash);
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
      throw EFileError("Writing file error!", folder, errno);
  }
}

void RestoreEntries(const std::string& archivePath, const std::string& root,
                    TBackupCounts& counts) {
  TArchive in = OpenForReading(archivePath);
  if (!in)
    throw EFileError("The file cannot be read:", archivePath, EIO);
  archive_entry* entry = nullptr;
  char buffer[256 * 1024];
  while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
    std::string path = archive_entry_pathname(entry);
    // Drops the set-user-ID, set-group-ID and sticky bits, which AddEntry does store.
    const mode_t perm = archive_entry_perm(entry) & 0777;
    if (archive_entry_filetype(entry) == AE_IFDIR) {
      if (path.ends_with("/"))
        path.pop_back();
      MakeFoldersFor(root, path + "/");
      ::chmod((root + path).c_str(), perm | S_IRWXU);
      continue;
    }
    MakeFoldersFor(root, path);
    const std::string target = root + path;
    // O_EXCL means an existing file is never overwritten. The owner's read and write bits are
    // added, so a stored mode of 0444 is requested as 0644.
    TUniqueFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          perm | S_IRUSR | S_IWUSR));
    if (!file.Valid())
      throw EFileError("Writing file error!", target, errno);
    for (;;) {
      const la_ssize_t got = archive_read_data(in.get(), buffer, sizeof buffer);
      if (got == 0)
        break;
      if (got < 0)
        throw EFileError("The file cannot be read:", archivePath, EIO);
      // write may take fewer bytes than offered, so the rest is offered again from `done`.
      for (la_ssize_t done = 0; done < got;) {
        const ssize_t put = ::write(file.Get(), buffer + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR)
          continue;
        if (put <= 0)
          throw EFileError("Writing file error!", target, put < 0 ? errno : ENOSPC);
        done += put;
      }
      counts.Bytes += got;
    }
    // Access and modification time both get the stored modification time. This comes after the
    // last write, which would otherwise set a new time, and before Close, since it needs the
    // descriptor.
    const timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                               {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
    ::futimens(file.Get(), times);
    // Closed explicitly because closing can report a write error that the writes themselves did
    // not.
    if (!file.Close())
      throw EFileError("Writing file error!", target, errno);
    ++counts.Files;
  }
}

}  // namespace

// Checks a relative path part by part: "Attach/a.txt" passes, while "/x", "../x", "a//b", "a/" and
// names with a backslash or control byte fail.
bool IsSafeArchivePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..")
      return false;
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 32)
        return false;
    }
    if (slash == std::string::npos)
      return true;
    start = slash + 1;
  }
}

std::optional<TBackupCounts> BackUpKnowledgeBase(TKnowledgeBase& kb, const std::string& archivePath,
                                                 TImportLog& log) {
  // Stays empty unless Run calls the function below, which fills it first.
  std::optional<TBackupCounts> counts;
  kb.Operations().Run(TOperationKind::Backup, [&] {
    counts.emplace();
    log.Clear();
    TFrontEnd& frontEnd = kb.FrontEnd();
    // Only the parent is resolved, as the archive itself may not exist yet. `target` must be in
    // resolved form to match the paths the selection compares with its exclusions.
    const std::string folder = RealPath(WithTrailingSlash(ParentFolder(archivePath)));
    if (folder.empty())
      throw EFileError("Writing file error!", archivePath, ENOENT);
    const std::string target = folder + "/" + BaseName(archivePath);
    // In the same folder as the target, so the rename stays within one file system and replaces an
    // older archive in one step.
    const std::string temp = target + ".tmp~" + std::to_string(::getpid()) + "-backup";
    // Held to the end of the function, so the group list read next and the files archived belong
    // together.
    const TWriteLock lock = kb.LockForWriting();
    kb.Catalogue.ReloadGroups(kb.GroupsFile());
    TBackupSelection selection({target, temp});
    selection.Add(kb.GroupsFile());
    for (const char* name : kUserFiles)
      selection.Add(ProgramPath(name));
    selection.Add(kb.Catalogue.PackedLibsDir());
    for (int number = 1; number <= kb.Catalogue.GroupCount(); ++number) {
      const TGroupPaths paths = kb.Catalogue.PathsOf(number);
      const std::vector<std::string> parts =
          paths.Parked
              ? std::vector<std::string>{paths.LibIndexPath, paths.LibDataPath, paths.Folder}
              : std::vector<std::string>{paths.Folder};
      for (const std::string& part : parts) {
        // False means outside the knowledge base folder; a missing file or folder gives true and
        // no message.
        if (!selection.Add(part)) {
          log.Add(
              frontEnd.TrFormat("%s is outside the knowledge base folder and is not in the "
                                "backup (group %s).",
                                {part, kb.Catalogue.Group(number).Name}));
        }
      }
    }
    const size_t total = selection.Folders().size() + selection.Files().size();
    size_t done = 0;
    {
      TArchive out(archive_write_new(), archive_write_free);
      archive_write_add_filter_gzip(out.get());
      archive_write_set_format_pax_restricted(out.get());
      if (archive_write_open_filename(out.get(), temp.c_str()) != ARCHIVE_OK)
        ThrowArchiveError(out.get(), archivePath);
      try {
        // Progress moves with each entry, but the status text, pending events and the stop request
        // are handled only at entries 64, 128 and so on. False asks the loops to end.
        const auto step = [&] {
          kb.Operations().SetProgress(static_cast<int64_t>(++done), static_cast<int64_t>(total));
          if (done % 64 != 0)
            return true;
          frontEnd.SetStatus(std::to_string(done) + "/" + std::to_string(total));
          frontEnd.ProcessPendingEvents();
          return !kb.Operations().StopRequested();
        };
        for (const std::string& relative : selection.Folders()) {
          AddEntry(out.get(), selection.Root(), relative, true, archivePath);
          if (!step())
            counts->Stopped = true;
          if (counts->Stopped)
            break;
        }
        for (const std::string& relative : selection.Files()) {
          if (counts->Stopped)
            break;
          counts->Bytes += AddEntry(out.get(), selection.Root(), relative, false, archivePath);
          ++counts->Files;
          if (!step())
            counts->Stopped = true;
        }
        // Closing writes the end of the archive, so its failure must be seen before the rename.
        // After a stop the file is closed as well, then deleted below.
        if (archive_write_close(out.get()) != ARCHIVE_OK)
          ThrowArchiveError(out.get(), archivePath);
      } catch (...) {
        ::unlink(temp.c_str());
        throw;
      }
    }
    if (counts->Stopped) {
      ::unlink(temp.c_str());
      log.Add(frontEnd.Tr("User stopped."));
      return;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      // Saved first because unlink may overwrite errno.
      const int error = errno;
      ::unlink(temp.c_str());
      throw EFileError("Writing file error!", target, error);
    }
    log.Add(
        frontEnd.TrFormat("%d files (%s bytes) were backed up to %s.",
                          {std::to_string(counts->Files), std::to_string(counts->Bytes), target}));
  });
  return counts;
}

TBackupCounts RestoreBackup(const std::string& archivePath, const std::string& destination,
                            TFrontEnd& frontEnd, TImportLog& log) {
  TBackupCounts counts;
  log.Clear();
  const std::string root = WithTrailingSlash(destination);
  // Marks the result as refused, logs and shows the text, and returns a copy of the counts, still
  // zero at that point.
  const auto refuse = [&](const std::string& text) {
    counts.Refused = true;
    log.Add(text);
    frontEnd.ShowError(text);
    return counts;
  };
  if (!IsEmptyOrMissingFolder(root)) {
    return refuse(frontEnd.TrFormat(
        "The folder %s is not empty: a backup is restored only into a new or empty folder.",
        {root}));
  }
  int files = 0;
  if (const std::optional<TRefusal> why = CheckArchive(archivePath, files)) {
    std::string reason = frontEnd.Tr(why->Reason);
    if (!why->Detail.empty())
      reason += " " + why->Detail;
    return refuse(frontEnd.TrFormat("The backup %s is not restored: %s.", {archivePath, reason}));
  }
  // Made only after the archive was accepted, so a refusal leaves no new folder behind.
  if (!MakeDirPath(root))
    throw EFileError("Writing file error!", root, errno);
  RestoreEntries(archivePath, root, counts);
  log.Add(frontEnd.TrFormat("%d files (%s bytes) were restored into %s.",
                            {std::to_string(counts.Files), std::to_string(counts.Bytes), root}));
  return counts;
}

}  // namespace brindle
