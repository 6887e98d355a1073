#include "index/watchman_journal.h"

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/files.h"

namespace brindle {
namespace {

// How long Watchman may take to make sure it has seen every change made before a request.
constexpr int64_t kSyncTimeoutMs = 250;

TBserValue Text(std::string text) {
  return TBserValue{std::move(text)};
}

// The folder as Watchman names a watched root: without the trailing "/".
std::string RootOf(const std::string& folder) {
  std::string root = folder;
  while (root.size() > 1 && root.back() == '/')
    root.pop_back();
  return root;
}

std::string UserName() {
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != 0)
      return value;
  }
  const struct passwd* user = ::getpwuid(::geteuid());
  return user != nullptr && user->pw_name != nullptr ? user->pw_name : "";
}

// Whether the error text of an answer says that the folder is not watched.
bool NotWatched(const TBserValue& answer) {
  const TBserValue* error = answer.Member("error");
  return error != nullptr && error->String() != nullptr &&
         error->String()->find("is not watched") != std::string::npos;
}

}  // namespace

std::string WatchmanSocketPath() {
  const char* socket = std::getenv("WATCHMAN_SOCK");
  if (socket != nullptr && *socket != 0)
    return socket;
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp == '/' ? WithTrailingSlash(tmp) : "/tmp/";
  return folder + UserName() + "-state/sock";
}

TWatchmanJournal::TWatchmanJournal(std::string socketPath, std::chrono::milliseconds answerTime)
    : socketPath_(std::move(socketPath)), answerTime_(answerTime) {}

TWatchmanJournal::~TWatchmanJournal() {
  if (fd_ >= 0)
    ::close(fd_);
}

void TWatchmanJournal::GiveUp() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  failed_ = true;
}

bool TWatchmanJournal::Connect() {
  if (fd_ >= 0)
    return true;
  // Only a socket of this user is trusted with what changed: anyone may make a folder in /tmp.
  struct stat st {};
  if (::lstat(socketPath_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0)
    return false;
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

std::optional<TBserValue> TWatchmanJournal::Ask(const TBserValue& request) {
  if (failed_ || !Connect()) {
    failed_ = true;
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + answerTime_;
  // Waits until the socket is ready for `events`; false when the time is up or it failed.
  const auto wait = [&](short events) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      pollfd ready{fd_, events, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled > 0)
        return (ready.revents & events) != 0;
      if (polled < 0 && errno != EINTR)
        return false;
    }
  };
  const std::string unit = EncodeBserUnit(request);
  for (size_t sent = 0; sent < unit.size();) {
    const ssize_t n = ::send(fd_, unit.data() + sent, unit.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      GiveUp();
      return std::nullopt;
    } else if (!wait(POLLOUT)) {
      GiveUp();
      return std::nullopt;
    }
  }
  std::string answer;
  char buffer[65536];
  for (;;) {
    const std::optional<size_t> length = BserUnitLength(answer);
    if (length && (*length == 0 || answer.size() > *length)) {
      GiveUp();  // not the protocol, or more than one answer
      return std::nullopt;
    }
    if (length && answer.size() == *length)
      break;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR) || !wait(POLLIN)) {
      GiveUp();
      return std::nullopt;
    }
  }
  std::optional<TBserValue> value = DecodeBserUnit(answer);
  // An unsolicited notice (a subscription's, a log line) is never asked for here.
  if (!value || value->Member("unilateral") != nullptr) {
    GiveUp();
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> TWatchmanJournal::Clock(const std::string& folder) {
  const std::string root = RootOf(folder);
  TBserObject options;
  options.emplace("sync_timeout", TBserValue{kSyncTimeoutMs});
  const std::optional<TBserValue> answer =
      Ask(TBserValue{TBserArray{Text("clock"), Text(root), TBserValue{std::move(options)}}});
  if (!answer)
    return std::nullopt;
  const TBserValue* clock = answer->Member("clock");
  if (clock != nullptr && clock->String() != nullptr && answer->Member("error") == nullptr)
    return *clock->String();
  if (NotWatched(*answer)) {
    // Watching a large folder takes a while: it is asked for and not waited for, and answers
    // from the next run on. The connection, with that answer pending, is closed; the next
    // folder is asked on a new one, so every group's folder is watched after one run.
    const std::string unit = EncodeBserUnit(TBserValue{TBserArray{Text("watch"), Text(root)}});
    [[maybe_unused]] const ssize_t sent = ::send(fd_, unit.data(), unit.size(), MSG_NOSIGNAL);
    ::close(fd_);
    fd_ = -1;
  }
  return std::nullopt;
}

std::optional<TJournalChanges> TWatchmanJournal::ChangedSince(const std::string& folder,
                                                              const std::string& clock) {
  TBserObject options;
  options.emplace("since", Text(clock));
  options.emplace("fields", TBserValue{TBserArray{Text("name")}});
  // Changes are told apart from a fresh start by this flag alone, not by a list of all files.
  options.emplace("empty_on_fresh_instance", TBserValue{true});
  options.emplace("sync_timeout", TBserValue{kSyncTimeoutMs});
  const std::optional<TBserValue> answer = Ask(
      TBserValue{TBserArray{Text("query"), Text(RootOf(folder)), TBserValue{std::move(options)}}});
  if (!answer || answer->Member("error") != nullptr)
    return std::nullopt;
  // A fresh instance (Watchman restarted, the watch made anew, a recrawl after it lost
  // events) cannot say what changed; a warning is taken as the same doubt.
  const TBserValue* fresh = answer->Member("is_fresh_instance");
  if (fresh == nullptr || std::get_if<bool>(&fresh->Value) == nullptr || fresh->IsTrue() ||
      answer->Member("warning") != nullptr)
    return std::nullopt;
  const TBserValue* newClock = answer->Member("clock");
  const TBserValue* files = answer->Member("files");
  if (newClock == nullptr || newClock->String() == nullptr || files == nullptr ||
      files->Array() == nullptr)
    return std::nullopt;
  TJournalChanges changes;
  changes.Clock = *newClock->String();
  for (const TBserValue& file : *files->Array()) {
    const std::string* name = file.String();
    if (name == nullptr)
      return std::nullopt;
    if (name->find('/') == std::string::npos)  // not in a folder below
      changes.Files.push_back(*name);
  }
  return changes;
}

}  // namespace brindle
