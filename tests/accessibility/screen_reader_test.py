#!/usr/bin/env python3
"""The desktop program as a screen reader sees it, over AT-SPI.

Starts PROGRAM on a knowledge base of its own and walks the accessible tree of the main
window, an open menu, the group menu, the post window, the import window and the new-group
dialog. It fails on a window that is neither a frame nor a dialog or has no name, on a shown
element that takes the focus or can be pressed and has no name, and on an open menu whose
entries are missing. Then it does one whole task through accessibility actions alone: choose
a group, find a post, open it, change its text and save it.

Needs a display and a session bus (run_on_own_display.sh provides both).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

TIMEOUT = 20.0
PRESS_ACTIONS = {"press", "click", "toggle", "showmenu", "activate"}
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW}
SHIFT_MASK = 1
MENU_ROLES = {pyatspi.ROLE_MENU, pyatspi.ROLE_POPUP_MENU}


class Failure(Exception):
    pass


def group(name, folder):
    return (f"[{name}]\r\nFolder={folder}\r\nBasePage=\r\nBaseLink=\r\nBasePath=\r\n"
            "Category=\r\nPacked=\r\nPackedFile=\r\n")


def write_knowledge_base(home):
    """Two groups; the saved current group is Notes, the task's post is in Recipes."""
    with open(os.path.join(home, "Brindle.ini"), "w", newline="") as f:
        f.write(group("Notes", "Posts\\Notes") + group("Recipes", "Posts\\Recipes"))
    with open(os.path.join(home, "Setting.ini"), "w", newline="") as f:
        f.write("[config]\r\nClassNo=1\r\n")
    posts = {"Notes": [("tip_0001", "A note", "note text")],
             "Recipes": [("tip_0001", "Bread", "flour and water"),
                         ("tip_0002", "Soup", "water and salt")]}
    for name, entries in posts.items():
        folder = os.path.join(home, "Posts", name)
        os.makedirs(folder)
        with open(os.path.join(folder, "Index.txt"), "w", newline="") as f:
            f.write("".join(f"{post} : {title}\r\n" for post, title, _ in entries))
        for post, _, text in entries:
            with open(os.path.join(folder, post + ".txt"), "w", newline="") as f:
                f.write(text)


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        while GLib.MainContext.default().iteration(False):
            pass  # the events heard so far
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def children(node):
    try:
        return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c]
    except Exception:  # an element that went away while being read
        return []


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def action_names(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i).lower() for i in range(actions.nActions)]


def describe(node):
    try:
        return f"{node.getRoleName()} '{node.name}' under {node.parent.getRoleName()} " \
               f"'{node.parent.name}'"
    except Exception:
        return "an element that went away"


def check_tree(window):
    """The window's role and name, and every shown control's name."""
    problems = []
    if window.getRole() not in WINDOW_ROLES:
        problems.append(f"window '{window.name}' has the role {window.getRoleName()}")
    if not window.name.strip():
        problems.append(f"a {window.getRoleName()} has no name")
    for node in walk(window):
        if node is window or not showing(node):
            continue
        state = node.getState()
        pressable = PRESS_ACTIONS.intersection(action_names(node))
        if (state.contains(pyatspi.STATE_FOCUSABLE) or pressable) and not node.name.strip():
            problems.append("no name: " + describe(node))
    return problems


def find(root, role, name=None):
    for node in walk(root):
        if node.getRole() == role and (name is None or node.name.strip() == name):
            return node
    return None


def press(node, names=("press", "click", "toggle")):
    """Does the first of `names` that `node` offers. An action that opens a modal window or a
    menu returns only once that closes: its reply is not waited for."""
    offered = action_names(node)
    for name in names:
        if name in offered:
            try:
                node.queryAction().doAction(offered.index(name))
            except GLib.Error:
                pass  # no reply in time: the window or menu it opened is open
            return
    raise Failure(f"no press action on {describe(node)}: {offered}")


class Announcements:
    """The messages that the program announces: a status line's notification shown anew (the
    main window's), a label's new name (the post window's line and column)."""

    def __init__(self):
        self.heard = []
        self.notified = []  # of them, those shown as a notification
        self._listener = Atspi.EventListener.new(self._heard)
        self._listener.register("object:property-change:accessible-name")
        self._listener.register("object:state-changed:showing")

    def _heard(self, event):
        try:
            role = event.source.getRole()
            if event.type.startswith("object:state-changed:showing"):
                if role == pyatspi.ROLE_NOTIFICATION and event.detail1:
                    self.heard.append(event.source.name.strip())
                    self.notified.append(event.source.name.strip())
            elif role == pyatspi.ROLE_LABEL:
                self.heard.append(event.source.name.strip())
        except Exception:
            pass

    def wait(self, what, predicate, notified=False):
        texts = self.notified if notified else self.heard
        return wait_for(what, lambda: any(predicate(text) for text in texts))


class Program:
    def __init__(self, program, home):
        env = dict(os.environ, BRINDLE_HOME=home, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        # Under AddressSanitizer: libxkbcommon-x11 passes strndup a length-bounded X reply
        # that is not NUL-terminated, which strndup allows but the strict string checks flag.
        if env.get("ASAN_OPTIONS"):
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        self.process = subprocess.Popen([program], env=env)
        self.app = wait_for("the program on the accessibility bus", self._find_app)
        # Read the tree afresh each time: no element is taken from a cache.
        Atspi.Accessible.set_cache_mask(self.app, Atspi.Cache.NONE)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        return None

    def windows(self):
        return [w for w in children(self.app) if showing(w)]

    def window(self, name_start):
        return wait_for(f"the window '{name_start}'", lambda: next(
            (w for w in self.windows() if w.name.startswith(name_start)), None))

    def open_menu(self, window):
        return wait_for("an open menu", lambda: next(
            (m for m in children(window) if m.getRole() in MENU_ROLES and showing(m)),
            None))

    def end(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def check_menu(menu, what):
    items = [c for c in children(menu) if c.getRole() != pyatspi.ROLE_SEPARATOR]
    problems = [] if items else [f"{what}: no entries in the tree"]
    problems += [f"{what}: an entry without a name" for c in items if not c.name.strip()]
    return problems


def check_highlighted_first(menu, what, name):
    """A menu opened by the keyboard highlights its first entry, which a reader announces."""
    first = next((c for c in children(menu) if c.getRole() != pyatspi.ROLE_SEPARATOR), None)
    if first is None or first.name.replace("&", "").strip() != name:
        return [f"{what}: the first entry is not '{name}'"]
    states = first.getState()
    if not (states.contains(pyatspi.STATE_FOCUSED) or states.contains(pyatspi.STATE_SELECTED)):
        return [f"{what}: '{name}' is not highlighted when the menu opens"]
    return []


def choose(menu, name):
    item = next((c for c in children(menu) if c.name.replace("&", "").strip() == name), None)
    if item is None:
        raise Failure(f"no entry '{name}' in the menu: {[c.name for c in children(menu)]}")
    press(item, ("press", "click", "toggle", "activate"))


def dialog_by_menu(program, main, menu_button, entry, caption, close):
    """Opens a dialog through a menu entry, checks its tree and closes it by its button."""
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, menu_button))
    choose(program.open_menu(main), entry)
    dialog = program.window(caption)
    problems = check_tree(dialog)
    press(find(dialog, pyatspi.ROLE_PUSH_BUTTON, close))
    wait_for(f"'{caption}' to close", lambda: not any(
        w.name.startswith(caption) for w in program.windows()))
    return problems


def run(program_path, problems):
    """Adds what is wrong to `problems`; raises Failure when the walk cannot go on."""
    home = tempfile.mkdtemp(prefix="brindle-a11y-")
    try:
        write_knowledge_base(home)
        program = Program(program_path, home)
        try:
            session(program, home, problems)
        finally:
            program.end()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def context_menu_keys(program, main, table):
    """The list's context menu by the keyboard, on the real display: one menu, named entries."""
    problems = []
    # No window manager runs on the test's display: the window gets the keyboard from xdotool.
    subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid), "--name", "Brindle",
                    "windowfocus"], check=True)
    wait_for("the main window active", lambda: main.getState().contains(pyatspi.STATE_ACTIVE))
    # From the search box, where the focus starts, Down goes into the list.
    pyatspi.Registry.generateKeyboardEvent(0xff54, None, pyatspi.KEY_SYM)
    wait_for("the list focused", lambda: any(
        n.getState().contains(pyatspi.STATE_FOCUSED) for n in walk(table)))
    for keysym, name in ((0xff67, "Menu"), (0xffc7, "F10")):  # F10 with Shift held
        if name == "F10":
            pyatspi.Registry.generateKeyboardEvent(SHIFT_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
        pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
        if name == "F10":
            pyatspi.Registry.generateKeyboardEvent(SHIFT_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)
        menu = program.open_menu(main)
        problems += check_menu(menu, f"the list's menu by {name}")
        time.sleep(0.3)  # a second menu would show by now
        shown = [m for m in children(main) if m.getRole() in MENU_ROLES and showing(m)]
        if len(shown) != 1:
            problems.append(f"{name} opened {len(shown)} menus")
        pyatspi.Registry.generateKeyboardEvent(0xff1b, None, pyatspi.KEY_SYM)
        wait_for("the list's menu to close", lambda: not any(
            m.getRole() in MENU_ROLES and showing(m) for m in children(main)))
    return problems


def session(program, home, problems):
    announced = Announcements()
    main = program.window("Brindle")
    problems += check_tree(main)
    problems += context_menu_keys(program, main, find(main, pyatspi.ROLE_TABLE, "Posts"))

    # The File menu, open: its entries are in the tree.
    file_button = find(main, pyatspi.ROLE_PUSH_BUTTON, "File")
    if file_button is None:
        raise Failure("no File menu button")
    press(file_button)
    file_menu = program.open_menu(main)
    problems += check_menu(file_menu, "the File menu")
    problems += check_highlighted_first(file_menu, "the File menu", "Import")
    problems += check_tree(main)
    # Right goes to the Edit menu, Right again to the Options menu, its first entry
    # highlighted.
    pyatspi.Registry.generateKeyboardEvent(0xff53, None, pyatspi.KEY_SYM)
    wait_for("the Edit menu", lambda: next(
        (m for m in children(main) if m.getRole() in MENU_ROLES and showing(m)
         and any(c.name.replace("&", "").strip() == "Undo Delete" for c in children(m))),
        None))
    pyatspi.Registry.generateKeyboardEvent(0xff53, None, pyatspi.KEY_SYM)
    options_menu = wait_for("the Options menu", lambda: next(
        (m for m in children(main) if m.getRole() in MENU_ROLES and showing(m)
         and any(c.name.replace("&", "").strip() == "Auto Locate" for c in children(m))),
        None))
    problems += check_highlighted_first(options_menu, "the Options menu", "Auto Locate")
    pyatspi.Registry.generateKeyboardEvent(0xff1b, None, pyatspi.KEY_SYM)  # Esc closes it
    wait_for("the menu to close", lambda: not any(
        m.getRole() in MENU_ROLES and showing(m) for m in children(main)))

    problems += dialog_by_menu(program, main, "File", "Import", "Import to group", "Close")
    problems += dialog_by_menu(program, main, "File", "Add a new group", "Create New Group",
                               "Cancel")

    # The task: the group Recipes, the post Soup found, opened, changed and saved.
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Groups"))
    groups = program.open_menu(main)
    problems += check_menu(groups, "the group menu")
    choose(groups, "Recipes")
    wait_for("the group Recipes", lambda: "Recipes" in program.window("Brindle").name)

    search = find(main, pyatspi.ROLE_TEXT, "Search words")
    if search is None:
        raise Failure("no search box named 'Search words'")
    search.queryEditableText().setTextContents("Soup")
    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Find"))
    table = find(main, pyatspi.ROLE_TABLE, "Posts")
    if table is None:
        raise Failure("no list named 'Posts'")
    wait_for("one row found", lambda: table.queryTable().nRows == 1)
    announced.wait("the search's count shown as a notification",
                   lambda text: "Search finished" in text and "1" in text, notified=True)
    table.queryTable().addRowSelection(0)
    wait_for("the row selected", lambda: table.queryTable().nSelectedRows == 1)

    press(find(main, pyatspi.ROLE_PUSH_BUTTON, "Edit selected post"))
    post = program.window("Edit Post")
    problems += check_tree(post)
    text = find(post, pyatspi.ROLE_TEXT, "Text")
    if text is None:
        raise Failure("no post text named 'Text'")
    text.queryEditableText().setTextContents("water, salt and onions")
    press(find(post, pyatspi.ROLE_PUSH_BUTTON, "Save"))
    saved = os.path.join(home, "Posts", "Recipes", "tip_0002.txt")
    wait_for("the post saved", lambda: "onions" in open(saved, errors="replace").read())
    announced.wait("the saving announced", lambda text: "saved" in text.lower())
    press(find(post, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    wait_for("the post window to close", lambda: not any(
        w.name.startswith("Edit Post") for w in program.windows()))


def main():
    # A reply held back by a modal window is waited for 3 s, not the 15 s given to a program
    # that is still starting.
    Atspi.set_timeout(3000, 3000)
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PROGRAM", file=sys.stderr)
        return 2
    problems = []
    try:
        run(sys.argv[1], problems)
    except Failure as failure:
        problems.append(str(failure))
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    if not problems:
        print("every window, control and menu entry is named; the task was done by "
              "accessibility actions")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
