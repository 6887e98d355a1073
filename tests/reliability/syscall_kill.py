"""Kills a command at one chosen system call, through strace's fault injection, and reads
back from strace's record how far it got.

A command is first run once under strace without a kill: its record, the calls that write,
rename, remove or flush files in order (`Profile`), tells which calls there are. A later run
of the same command is then killed on entry to the k-th of those calls: strace counts each
system call by itself, so the k-th call of the profile is named by its system call and its
number among the calls of that name. A call killed on entry never happens.

A call that changes a post file or a list of a group folder as a reader sees it (a rename,
link or removal of a post file or Index.txt, or a write straight into one) is a commit; calls
on temporary files and on files outside the group folders (a journal, the trash) are not. A kill lands between a
post's text and its list line when the last commit before it changed a post file, or when it
is the post file's commit of a command whose list went first.
"""
import re
import subprocess
from dataclasses import dataclass, field

# What is killed: the calls by which a file gets written, replaced, removed or made durable.
INJECTABLE = ("write", "pwrite64", "writev", "ftruncate", "copy_file_range", "fsync",
              "fdatasync", "rename", "renameat", "renameat2", "link", "linkat", "unlink",
              "unlinkat", "mkdir")

# strace writes its record with `-y`: descriptors followed by <path>; the killed call ends in
# "= ?" and the process's end in "+++ killed by SIGKILL +++".
LINE = re.compile(rb"^(\d+)\s+(?:<\.\.\. )?(\w+)(\(| resumed>)(.*)$")
FD_PATH = re.compile(rb"^\d+<([^>]*)>")
QUOTED = re.compile(rb'"((?:[^"\\]|\\.)*)"')
TEMPORARY = re.compile(rb"\.tmp~")


@dataclass
class Call:
    pid: int
    name: str
    args: bytes
    finished: bool  # False for the call the process was killed on (or that never returned)


@dataclass
class Record:
    calls: list = field(default_factory=list)  # of the first process, in order
    pid: int = 0  # the traced command's process id
    killed: bool = False


def strace_argv(trace_file, kill_at=None):
    """The words that run a command under strace, writing its record to `trace_file`;
    kill_at=(system call, n) kills it on entry to the n-th call of that name."""
    words = ["strace", "-f", "-y", "-qq", "-s", "0", "-o", str(trace_file),
             "-e", "trace=" + ",".join(INJECTABLE)]
    if kill_at is not None:
        name, number = kill_at
        words += ["-e", f"inject={name}:signal=SIGKILL:when={number}"]
    return words


def strace_works():
    """Whether strace is installed and may trace here (a container may forbid ptrace)."""
    try:
        return subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "true"],
                              capture_output=True).returncode == 0
    except OSError:
        return False


def read_record(trace_file) -> Record:
    """The calls of the traced command's own process (not its threads'), in order."""
    record = Record()
    pending = {}
    for line in open(trace_file, "rb").read().splitlines():
        if line.endswith(b"+++ killed by SIGKILL +++"):
            if int(line.split()[0]) == record.pid:
                record.killed = True
            continue
        match = LINE.match(line)
        if not match:
            continue
        pid, name, opening, rest = match.groups()
        pid = int(pid)
        if not record.pid:
            record.pid = pid
        if pid != record.pid:
            continue
        rest = rest.rstrip()
        if opening == b" resumed>":
            if pid in pending:
                pending.pop(pid).finished = not rest.endswith(b"= ?")
            continue
        unfinished = rest.endswith(b"<unfinished ...>")
        call = Call(pid, name.decode(), rest, not unfinished and not rest.endswith(b"= ?"))
        if unfinished:
            pending[pid] = call
        record.calls.append(call)
    return record


def _unescape(text: bytes) -> bytes:
    return text.decode("unicode_escape").encode("latin-1")


def _is_final(path: bytes, group_folders) -> bool:
    folder, _, base = path.rpartition(b"/")
    return (folder in group_folders and base.lower().endswith(b".txt")
            and not TEMPORARY.search(base))


def commit_kind(call: Call, group_folders):
    """"list" or "post" when the call changes Index.txt or a post file of a group folder
    (`group_folders`: their paths as bytes, without the final slash); None otherwise."""
    def kind(path):
        return "list" if path.rpartition(b"/")[2].lower() == b"index.txt" else "post"

    if call.name in ("write", "pwrite64", "writev", "ftruncate", "copy_file_range"):
        args = call.args
        if call.name == "copy_file_range":  # the target is its third argument
            parts = args.split(b", ")
            args = parts[2] if len(parts) > 2 else b""
        match = FD_PATH.match(args)
        if match and _is_final(match.group(1), group_folders):
            return kind(match.group(1))
        return None
    paths = [_unescape(p) for p in QUOTED.findall(call.args)]
    if call.name in ("rename", "renameat", "renameat2", "link", "linkat"):
        if len(paths) < 2:
            return None
        if _is_final(paths[1], group_folders):
            return kind(paths[1])
        if call.name.startswith("rename") and _is_final(paths[0], group_folders):
            return kind(paths[0])  # moved away: into the trash
        return None
    if call.name in ("unlink", "unlinkat"):
        return kind(paths[0]) if paths and _is_final(paths[0], group_folders) else None
    return None


def lands_between(done, killed, group_folders, list_may_go_first: bool) -> bool:
    """Whether a kill on entry to the call `killed` (None: a call of another thread), after
    the calls `done`, falls between a post's text and its list line (see the module's text).
    `list_may_go_first`: the command changes one post, whose list line may be written first."""
    kinds = [k for k in (commit_kind(c, group_folders) for c in done) if k]
    if kinds and kinds[-1] == "post":
        return True
    return bool(list_may_go_first and kinds and kinds[-1] == "list" and "post" not in kinds
                and killed is not None and commit_kind(killed, group_folders) == "post")


class Profile:
    """The injectable calls of one uninterrupted run of a command, in the group folders it
    ran in (`group_folders`, see commit_kind)."""

    def __init__(self, calls, group_folders, list_may_go_first: bool):
        self.calls = calls
        # The positions (1-based) at which a kill falls between a post's text and its list
        # line.
        self.between = [k for k in range(1, len(calls) + 1)
                        if lands_between(calls[:k - 1], calls[k - 1], group_folders,
                                         list_may_go_first)]

    def target(self, position: int):
        """(system call, n) of the call at `position` (1-based) of the profile."""
        name = self.calls[position - 1].name
        return name, sum(1 for c in self.calls[:position] if c.name == name)
