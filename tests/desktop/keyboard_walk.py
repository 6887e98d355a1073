#!/usr/bin/env python3
"""A day's work in the desktop program by keyboard alone, on a real X server.

First, on the bare server (no window manager), opens a post and checks that what the server
shows where the post window lies is the post window's own picture. Then, under a window
manager (openbox), does the day's work with keys only, as xdotool types them, and checks
each step in the knowledge base's files: switch groups, search, open a post, change it, save,
delete a post, paste the clipboard as a new post, import a folder, park the imported group
and read a post of it, share a post with the reference sharing server.

usage: keyboard_walk.py BRINDLE BRINDLE_CLI SHARE_SERVER LANG_DIR
Needs DISPLAY, and FRAMEBUFFER: the screen file of an Xvfb started with -fbdir
(run_keyboard_walk.sh provides both). KEYWALK_SHOTS, when set, names a folder for a picture
of the screen after every step.
"""
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20.0
PARKED_POSTS = 120  # parking needs a group of 100 posts or more


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def wait_file(what, path, expected, timeout=TIMEOUT):
    try:
        wait_for(what, lambda: read_bytes(path) == expected, timeout)
    except Failure as failure:
        raise Failure(f"{failure}: {path} holds {read_bytes(path)!r}") from None


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# --- the X server ----------------------------------------------------------------------------

def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout


def keys(*names):
    """Presses each key (or chord such as ctrl+s) in turn, into the focused window."""
    for name in names:
        xdotool("key", "--delay", "60", name)
        time.sleep(0.15)


def type_text(text):
    xdotool("type", "--delay", "30", text)
    time.sleep(0.15)


def windows_named(pattern):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                           capture_output=True, text=True).stdout.split()
    return [int(w) for w in found]


def wait_window(pattern):
    return wait_for(f'a window named "{pattern}"', lambda: windows_named(pattern))[0]


def wait_gone(pattern, window=None):
    """Waits until no window (or not `window`) is named `pattern`."""
    wait_for(f'the window "{pattern}" to close',
             lambda: window not in windows_named(pattern) if window else
             not windows_named(pattern))


def active_window_name():
    result = subprocess.run(["xdotool", "getactivewindow", "getwindowname"],
                            capture_output=True, text=True)
    return result.stdout.strip()


def window_geometry(window):
    """The window's place on the screen and its size (xwininfo's, which leaves out the window
    manager's frame)."""
    out = subprocess.run(["xwininfo", "-id", str(window)], check=True, capture_output=True,
                         text=True).stdout
    fields = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
    return tuple(int(values[field]) for field in fields)


def read_xwd(data):
    """(width, height, rows of 32-bit pixels as bytes) of an XWD picture of 24/32 bits."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise Failure(f"an XWD picture of {bits_per_pixel} bits per pixel")
    start = header_size + colours * 12
    rows = [data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            for y in range(height)]
    return width, height, rows


def screen_area(x, y, width, height):
    """The server's own screen contents in a rectangle, as rows of pixels."""
    screen_width, screen_height, rows = read_xwd(read_bytes(os.environ["FRAMEBUFFER"]))
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + width, screen_width), min(y + height, screen_height)
    return [row[x0 * 4:x1 * 4] for row in rows[y0:y1]]


def window_picture(window):
    data = subprocess.run(["xwd", "-silent", "-id", str(window)], check=True,
                          capture_output=True).stdout
    return read_xwd(data)[2]


def shown_on_screen(window):
    """Whether the screen shows the window's own picture where the window lies: all but a few
    pixels (a text cursor that blinked in between) are the same."""
    x, y, width, height = window_geometry(window)
    picture = window_picture(window)
    on_screen = screen_area(x, y, width, height)
    if len(picture) != len(on_screen) or not on_screen or len(on_screen[0]) != width * 4:
        return False
    differing = 0
    for ours, shown in zip(picture, on_screen):
        if ours != shown:
            differing += sum(ours[i:i + 4] != shown[i:i + 4] for i in range(0, width * 4, 4))
    return differing <= 0.02 * width * height


def wait_shown(window, what):
    wait_for(f"{what} to be drawn on the screen", lambda: shown_on_screen(window))


# --- the knowledge base ----------------------------------------------------------------------

def group(name, folder):
    return (f"[{name}]\r\nFolder={folder}\r\nBasePage=\r\nBaseLink=\r\nBasePath=\r\n"
            "Category=\r\nPacked=\r\nPackedFile=\r\n")


def write_group(home, name, posts):
    folder = os.path.join(home, "Posts", name)
    os.makedirs(folder, exist_ok=True)
    index = "".join(f"{post} : {title}\r\n" for post, title, _ in reversed(posts))
    write_bytes(os.path.join(folder, "Index.txt"), index.encode())
    for post, _, text in posts:
        write_bytes(os.path.join(folder, post + ".txt"), text.encode())


def write_knowledge_base(home):
    """Notes (the saved current group), Recipes, and an empty Inbox to import into."""
    groups = [("Notes", "Posts\\Notes"), ("Recipes", "Posts\\Recipes"),
              ("Inbox", "Posts\\Inbox")]
    write_bytes(os.path.join(home, "Brindle.ini"),
                "".join(group(*g) for g in groups).encode())
    write_bytes(os.path.join(home, "Setting.ini"), b"[config]\r\nClassNo=1\r\n")
    write_group(home, "Notes", [("tip_0001", "A note", "note text")])
    write_group(home, "Recipes", [("tip_0001", "Bread", "flour and water"),
                                  ("tip_0002", "Soup", "water and salt")])
    os.makedirs(os.path.join(home, "Posts", "Inbox"))


def write_import_source(folder):
    lines = []
    for i in range(1, PARKED_POSTS + 1):
        write_bytes(os.path.join(folder, f"tip_{i:04d}.txt"), f"imported text {i}".encode())
        lines.append(f"tip_{i:04d} : Imported post {i}\r\n")
    write_bytes(os.path.join(folder, "index.txt"), "".join(lines).encode())


def topic_titles(home, name):
    index = read_bytes(os.path.join(home, "Posts", name, "Index.txt")).decode("latin-1")
    return [line.split(" : ", 1)[1] for line in index.splitlines() if " : " in line]


def post_of_title(home, name, title):
    index = read_bytes(os.path.join(home, "Posts", name, "Index.txt")).decode("latin-1")
    for line in index.splitlines():
        post, _, entry = line.partition(" : ")
        if entry == title:
            return post
    return None


def groups_file_section(home, name):
    text = read_bytes(os.path.join(home, "Brindle.ini")).decode("latin-1")
    match = re.search(r"\[" + re.escape(name) + r"\]\r\n((?:[^\[].*\r\n)*)", text)
    return match.group(1) if match else ""


# --- the walk --------------------------------------------------------------------------------

class Walk:
    def __init__(self, programs, root):
        self.brindle, self.cli, self.server_program, lang_dir = programs
        self.root = root
        self.home = os.path.join(root, "kb")
        self.shots = os.environ.get("KEYWALK_SHOTS")
        self.step_number = 0
        self.env = dict(os.environ, BRINDLE_HOME=self.home, BRINDLE_LANG_DIR=lang_dir,
                        XDG_DATA_HOME=os.path.join(root, "data"),
                        XDG_CACHE_HOME=os.path.join(root, "cache"),
                        XDG_CONFIG_HOME=os.path.join(root, "config"), QT_QPA_PLATFORM="xcb")
        if self.env.get("ASAN_OPTIONS"):
            # libxkbcommon's bounded strndup reads past a string's end as strict checks see it.
            self.env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self.program = None
        self.server = None
        self.database = os.path.join(root, "share.db")
        self.main = None

    def shot(self, name):
        if not self.shots:
            return
        self.step_number += 1
        os.makedirs(self.shots, exist_ok=True)
        shutil.copyfile(os.environ["FRAMEBUFFER"],
                        os.path.join(self.shots, f"{self.step_number:02d}-{name}.xwd"))

    def start_server(self):
        subprocess.run(
            [self.server_program, "user", "add", "alice", "secret", "--db", self.database],
            check=True, capture_output=True)
        self.server = subprocess.Popen(
            [self.server_program, "--listen", "127.0.0.1:0", "--db", self.database],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.server.stdout.readline()
        if not line.startswith("listening on "):
            raise Failure(f"the sharing server did not start: {line!r}")
        self.env["BRINDLE_SHARE_URL"] = "http://" + line.split()[-1]

    def start_program(self):
        self.program = subprocess.Popen([self.brindle], env=self.env, stdout=subprocess.DEVNULL)
        main = wait_window("^Brindle")
        wait_shown(main, "the main window")
        if not active_window_name().startswith("Brindle"):
            xdotool("windowfocus", "--sync", str(main))
        self.main = main

    def quit_program(self):
        keys("ctrl+q")
        try:
            self.program.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("Ctrl+Q did not end the program")
        if self.program.returncode != 0:
            raise Failure(f"the program ended with status {self.program.returncode}")
        self.program = None

    def stop(self):
        for process in (self.program, self.server):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()

    def main_title(self):
        return subprocess.run(["xdotool", "getwindowname", str(self.main)],
                              capture_output=True, text=True).stdout.strip()

    def answer_yes(self):
        """Presses Yes in a question box whose default is No (the questions that delete or
        park)."""
        question = wait_window("^Confirmation")
        wait_shown(question, "the question")
        self.shot("question")
        keys("shift+Tab", "space")  # from No, the default, to Yes
        wait_gone("^Confirmation", question)

    def acknowledge(self, what):
        """Closes the message box (captioned with the program's name) that tells `what`."""
        message = wait_window(r"^Brindle v[0-9.]+$")
        wait_shown(message, f'the message "{what}"')
        self.shot("message")
        keys("Return")
        wait_gone(r"^Brindle v[0-9.]+$", message)

    # -- the steps --

    def post_window_on_bare_server(self):
        """Without a window manager the post window is drawn as soon as it opens."""
        self.start_program()
        keys("Down", "Return")
        post = wait_window("^Edit Post")
        wait_shown(post, "the post window on a server without a window manager")
        self.shot("bare-server-post")
        keys("Escape")
        wait_gone("^Edit Post")
        # Without a window manager nobody gives the keyboard back to the main window.
        xdotool("windowfocus", "--sync", str(self.main))
        self.quit_program()

    def switch_groups(self):
        keys("ctrl+Next")
        wait_for("the Recipes group", lambda: "[Recipes]" in self.main_title())
        keys("ctrl+Prior")
        wait_for("the Notes group again", lambda: "[Notes]" in self.main_title())
        # The group menu: Alt+G opens it at the current group, Down and Enter choose.
        keys("alt+g", "Down", "Return")
        wait_for("the Recipes group from the group menu",
                 lambda: "[Recipes]" in self.main_title())
        self.shot("recipes")

    def search_open_edit_save(self):
        keys("ctrl+f")
        type_text("soup")
        keys("Return", "Down", "Return")
        post = wait_window("^Edit Post")
        wait_shown(post, "the post window")
        self.shot("soup-opened")
        keys("ctrl+End")
        type_text(" and pepper")
        keys("ctrl+s")
        path = os.path.join(self.home, "Posts", "Recipes", "tip_0002.txt")
        wait_file("the changed post on disk", path, b"water and salt and pepper\r\n")
        keys("Escape")
        wait_gone("^Edit Post")

    def delete_post(self):
        keys("ctrl+l")  # all posts again: Soup, Bread
        keys("ctrl+f", "Down", "Down")  # into the list at Soup, then Bread
        keys("Delete")
        self.answer_yes()
        wait_for("Bread to leave the list",
                 lambda: topic_titles(self.home, "Recipes") == ["Soup"])
        trashed = os.path.join(self.root, "data", "Trash", "files", "tip_0001.txt")
        wait_file("the deleted post in the trash", trashed, b"flour and water")

    def paste_as_new_post(self):
        # Another program's text: xclip keeps the clipboard until the server ends.
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"pasted from elsewhere",
                       stderr=subprocess.DEVNULL, check=True)
        keys("ctrl+shift+v")
        post = wait_window("^(Add|New|Edit)")
        wait_shown(post, "the new post's window")
        type_text("Pasted")
        keys("ctrl+s")
        wait_for("the pasted post in the list",
                 lambda: "Pasted" in topic_titles(self.home, "Recipes"))
        name = post_of_title(self.home, "Recipes", "Pasted")
        path = os.path.join(self.home, "Posts", "Recipes", name + ".txt")
        wait_file("the pasted text on disk", path, b"pasted from elsewhere\r\n")
        keys("Escape")
        wait_gone("^(Add|New|Edit)")

    def share_post(self):
        keys("ctrl+f", "Down", "Home")  # the newest post: Pasted
        keys("ctrl+shift+s")
        self.acknowledge("Shared as S_000001")

        def shared_titles():
            with sqlite3.connect(self.database) as db:
                return [bytes(row[0]) for row in db.execute("SELECT title FROM posts")]
        wait_for("the shared post on the server", lambda: shared_titles() == [b"Pasted"])
        self.shot("shared")

    def import_folder(self):
        source = os.path.join(self.root, "to import")
        write_import_source(source)
        keys("ctrl+Next")  # Inbox
        wait_for("the Inbox group", lambda: "[Inbox]" in self.main_title())
        keys("ctrl+i")
        importer = wait_window("^Import")
        wait_shown(importer, "the import window")
        keys("alt+i", "ctrl+a")
        type_text(source)
        keys("alt+n")
        wait_for("the imported posts",
                 lambda: len(topic_titles(self.home, "Inbox")) == PARKED_POSTS, timeout=60)
        self.shot("imported")
        keys("alt+c")
        wait_gone("^Import")

    def park_group(self):
        keys("alt+f", "p")
        self.answer_yes()
        wait_for("the Inbox group parked",
                 lambda: "Packed=On" in groups_file_section(self.home, "Inbox"), timeout=60)
        self.acknowledge("Parking done, total: 120")
        self.acknowledge("This group has been parked sucessfully.")
        libraries = sorted(os.listdir(os.path.join(self.home, "PackedLibs")))
        if [os.path.splitext(name)[1] for name in libraries] != [".Idx", ".Lib"]:
            raise Failure(f"PackedLibs holds {libraries}, not the library pair of Inbox")
        # A parked group still opens its posts, read-only.
        keys("ctrl+f", "Down", "Return")
        post = wait_window("^(View|Edit) Post")
        wait_shown(post, "a post of the parked group")
        self.shot("parked-post")
        keys("Escape")
        wait_gone("^(View|Edit) Post")

    def run(self):
        write_knowledge_base(self.home)
        self.start_server()
        forum = subprocess.run([self.cli, "forum-user"], input=b"alice\nsecret\n",
                               env=self.env, capture_output=True)
        if forum.returncode != 0:
            raise Failure(f"brindle-cli forum-user failed: {forum.stderr!r}")
        self.post_window_on_bare_server()
        window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        try:
            time.sleep(1)
            # The pointer, which the screen shows, out of the way of the windows.
            xdotool("mousemove", "1023", "767")
            self.start_program()
            for step in (self.switch_groups, self.search_open_edit_save, self.delete_post,
                         self.paste_as_new_post, self.share_post, self.import_folder,
                         self.park_group):
                step()
                self.shot(step.__name__)
            self.quit_program()
        except Failure:
            self.shot("failure")
            raise
        finally:
            window_manager.terminate()


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    root = tempfile.mkdtemp(prefix="brindle-keyboard-walk-")
    walk = Walk(sys.argv[1:], root)
    try:
        walk.run()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        walk.stop()
        shutil.rmtree(root, ignore_errors=True)
    print("the day's work by keyboard: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
