#!/usr/bin/python3
"""A user's walks through the installed Kvo programs under Xvfb.

    walks.py <walk> [--shots FOLDER] [--run-dir FOLDER] [--force-ad LIBRARY] [--keep]

Walks: first-start, pages-held-open, look-alike, simplified-traditional, empty-clipboard, skin, update and
update-tampered-main, -data, -updater. Each runs in a session of its own (kvo_e2e.Session) and fails with
the step that broke; the pictures and program logs of a failing run stay in its run folder.
The update host needs ports 80 and 21, so the walks run as root; otherwise they are skipped (77).
"""
import argparse
import functools
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvo_e2e  # noqa: E402
from kvo_e2e import WIZARD_TITLE, WINDOW_WAIT, alive  # noqa: E402

# Version pages of a server whose programs are those installed: nothing newer.
CURRENT_PAGES = {"Main.exe": "OK 1.5.0 1", "Data.dll": "OK 1.0.0 1", "Updater.exe": "OK 1.0.0 0"}
# A server with newer releases of all three components.
NEWER_PAGES = {"Main.exe": "OK 1.6.0 2", "Data.dll": "OK 1.1.0 2", "Updater.exe": "OK 1.1.0 2"}

# Look-alike conversion, from the character table: changed characters, the one chain (三→彡 runs
# before 叁→三), shared replacements, symbols, and characters outside the table that stay.
LOOK_ALIKE_CASES = [
    ("爱不大三叁二九 报", "愛鈈夶彡三②⑨ 报"),
    ("才财华化呆虎", "財財囮囮槑虤"),
    ("爱爱爱\n机畸", "愛愛愛\n機畸"),
    ("Kvo 2.0 在这中遇", "Kvo 2.0 在这中遇"),
]

# Simplified → traditional on tab 1: phrases whose characters have several traditional forms, and a
# character outside code page 936, which the mapping reduces to "?".
SIMPLIFIED_CASES = ["头发的发展", "简体中文转换为繁体", "汉字ก里面"]

# The main window's client area with the skin layout, 8025 twips at 15 twips to the pixel.
CLIENT_HEIGHT_PX = 8025 // 15



# ---- pieces of the walks ------------------------------------------------------------------------


def prepare(s, pages=CURRENT_PAGES, published=None, hold_connections=False):
    with s.step("install the programs and register Data.dll"):
        s.install_programs()
    with s.step("start the X server"):
        s.start_x()
    with s.step("start the update host" + (", which keeps its connections open" if hold_connections else "")):
        s.start_update_host(pages, published, hold_connections)


def start_main(s, shot="main-window"):
    process = s.start_program("Main.exe")
    return s.wait_main_window(process.pid, shot), process.pid


def others_of(s, pid, window):
    return [(w, s.window_name(w)) for w in s.visible_windows() if s.window_pid(w) == pid and w != window]


def menu(s, window, menu_index, item_downs):
    """Opens a menu of the menu bar with the keyboard (Alt, Right to the menu, Down into it) and
    takes its item: item_downs counts the Down presses from the menu bar, separators skipped."""
    s.keys(window, "alt", *(["Right"] * menu_index), *(["Down"] * item_downs), "Return")


def exit_main(s, window, pid):
    """Ends Main with its exit item ("程序" → "退出程序") and the confirmation's OK."""
    menu(s, window, 0, 6)
    s.answer_message("提示信息", pid=pid, shot="exit-question")
    s.wait_until("Main did not end after the exit was confirmed",
                 lambda: not alive(pid), kvo_e2e.PROCESS_WAIT)


def close_main(s, window, pid):
    s.close_window(window)
    s.wait_until("Main did not end when its window was closed",
                 lambda: not alive(pid), kvo_e2e.PROCESS_WAIT)


def click_source(s, window, button=1):
    """Clicks into Source, as a user starts; the window's client area lies under its menu bar."""
    width, height = s.window_size(window)
    menu_bar = height - CLIENT_HEIGHT_PX
    # Source fills the frame at 120, 480 (6135 x 2535 twips) of the tab control at 360, 360.
    s.click(window, (360 + 120 + 6135 // 2) // 15, menu_bar + (360 + 480 + 2535 // 2) // 15, button)


def convert_look_alike(s, window, pid, text, first):
    """Types `text` into Source through the clipboard, converts it, copies the result and answers
    the confirmation; returns what the clipboard held."""
    # The tab order begins with the tab control, which has the focus when the window opens, then
    # Source; after a copy the focus is on "复制结果", three stops after Source.
    s.keys(window, *(["Tab"] if first else ["shift+Tab"] * 3))
    s.paste_into_focus(window, text)
    s.keys(window, "Tab", "Tab", "space", "Tab", "space")  # Result, "转换为Vexlo", "复制结果"
    box = s.wait_window("提示信息", pid=pid)
    copied = s.clipboard()
    s.screenshot(box, "copy-message")
    s.keys(box, "Return")
    s.wait_window_gone(box)
    return copied


def opencc_s2t(s, text):
    """What tab 1 must show: the text reduced to code page 936, mapped by OpenCC's s2t, and padded
    with spaces to the input's length in bytes."""
    ansi = text.encode("gbk", errors="replace")
    result = subprocess.run(["opencc", "-c", "s2t.json"], input=ansi.decode("gbk").encode("utf-8"),
                            capture_output=True, env=s.env, timeout=kvo_e2e.COMMAND_WAIT, check=True)
    mapped = result.stdout.decode("utf-8").rstrip("\n").encode("gbk", errors="replace")
    return (mapped[:len(ansi)] + b" " * max(0, len(ansi) - len(mapped))).decode("gbk")


def background_of(s, window, candidates):
    """Which of the candidate pictures the main window shows as its background: the one whose pixels
    match the strip right of the tab control best, at the menu bar's height (found by searching)."""
    width, height, pixels = s.window_pixels(window)
    scores = {}
    for name, (pw, ph, picture) in candidates.items():
        best = None
        left, right = 470, min(pw, width) - 8
        for offset in range(0, 48):
            total = count = 0
            for y in range(40, min(ph, height - offset) - 8, 12):
                row = ((y + offset) * width) * 3
                prow = (y * pw) * 3
                for x in range(left, right, 6):
                    a, b = row + x * 3, prow + x * 3
                    total += abs(pixels[a] - picture[b]) + abs(pixels[a + 1] - picture[b + 1]) + \
                        abs(pixels[a + 2] - picture[b + 2])
                    count += 3
            if count and (best is None or total / count < best):
                best = total / count
        scores[name] = best if best is not None else float("inf")
    ranked = sorted(scores, key=scores.get)
    print("    background differences: " + ", ".join(f"{n} {scores[n]:.1f}" for n in ranked), flush=True)
    return ranked[0], scores


def skin_candidates(s):
    pictures = {"built-in": os.path.join(s.source_dir, "assets", "background.jpg")}
    for name in os.listdir(os.path.join(s.install, "Skin")):
        if name.endswith(".skn"):
            pictures[name[:-4]] = os.path.join(s.install, "Skin", name)
    return {name: kvo_e2e.picture_pixels(path, s.env) for name, path in pictures.items()}


# ---- the walks ----------------------------------------------------------------------------------


def walk_first_start(s):
    prepare(s)
    with s.step("a font for Chinese text is installed (without one every text shows as empty boxes)"):
        fonts = s.run(["fc-list", ":lang=zh-cn", "family"])
        s.check(fonts.returncode == 0 and fonts.stdout.strip(), "fontconfig knows no font for zh-cn")
    with s.step("first start: the main window appears with its title"):
        s.check(s.settings() == {}, f"settings exist before the first start: {s.settings()}")
        window, pid = start_main(s)
    with s.step("first start: no message box beside the main window"):
        s.check(others_of(s, pid, window) == [], f"other windows are open: {others_of(s, pid, window)}")
    with s.step("first start: the first-start setting is written, no skin stored"):
        settings = s.settings()
        s.check(settings.get("ver/ver") == "1", f"ver/ver is {settings.get('ver/ver')!r}, not '1'")
        s.check("skin/enable" not in settings and "skin/skinpic" not in settings,
                f"a skin is stored after a first start: {settings}")
    with s.step("first start: the window shows the built-in background"):
        shown, scores = background_of(s, window, skin_candidates(s))
        s.check(shown == "built-in", f"the background looks like {shown} (differences {scores})")
    with s.step("close the main window: Main ends"):
        close_main(s, window, pid)
        s.wait_programs_ended()


def walk_pages_held_open(s):
    """A host that keeps each connection open after its answer: Main takes each version page at its
    stated length, so its window comes up as against any other host, with no message (a read that
    waited for the host to close would hold the window back by the request time-out, twice)."""
    prepare(s, hold_connections=True)
    with s.step("start Main: the main window appears"):
        window, pid = start_main(s)
    with s.step("no message box beside the main window: both pages were read and announce nothing newer"):
        s.check(others_of(s, pid, window) == [], f"other windows are open: {others_of(s, pid, window)}")
    with s.step("close the main window: Main ends"):
        close_main(s, window, pid)
        s.wait_programs_ended()


def walk_look_alike(s):
    prepare(s)
    with s.step("start Main"):
        window, pid = start_main(s)
    for index, (text, expected) in enumerate(LOOK_ALIKE_CASES):
        with s.step(f"look-alike case {index}: convert {text!r}, copy, answer the message"):
            copied = convert_look_alike(s, window, pid, text, first=index == 0)
            s.check(copied == expected, f"the clipboard holds {copied!r}, the table says {expected!r}")
            if index == 0:
                s.screenshot(window, "look-alike-result")
    with s.step("end Main with its exit item"):
        exit_main(s, window, pid)


def walk_simplified_traditional(s):
    prepare(s)
    with s.step("start Main"):
        window, pid = start_main(s)
    with s.step("go to tab 1 with the keyboard"):
        s.keys(window, "Right")
    for index, text in enumerate(SIMPLIFIED_CASES):
        expected = opencc_s2t(s, text)
        with s.step(f"simplified case {index}: convert {text!r} on tab 1 and copy the result"):
            s.keys(window, *(["Tab"] if index == 0 else ["shift+Tab"] * 3))  # Text1
            s.paste_into_focus(window, text)
            s.keys(window, "Tab", "Tab", "space", "Tab", "space")  # Text2, "转换为繁体", "复制结果"
            s.check(others_of(s, pid, window) == [], "the copy on tab 1 showed a window")
            copied = s.wait_until("the copy did not reach the clipboard",
                                  lambda: (c := s.clipboard()) != text and c, kvo_e2e.COMMAND_WAIT)
            s.check(copied == expected, f"the clipboard holds {copied!r}, OpenCC's s2t gives {expected!r}")
            if index == 0:
                s.screenshot(window, "simplified-to-traditional")
    with s.step("close the main window"):
        close_main(s, window, pid)


def walk_empty_clipboard(s):
    """Pasting while no program owns the clipboard, as on a display where nothing was copied yet or the
    program that copied has ended: the keys and the middle button paste nothing into Source, and Main
    goes on running with what was typed."""
    prepare(s)
    with s.step("start Main"):
        window, pid = start_main(s)
    with s.step("no program owns the clipboard or the selection"):
        for selection in ("CLIPBOARD", "PRIMARY"):
            owner = s.selection_owner(selection)
            s.check(owner == 0, f"window {owner} owns {selection}")
    with s.step("click into Source and type"):
        click_source(s, window)
        s.type_text(window, "my text")
    with s.step("Ctrl+V, Shift+Insert and a middle-click into Source"):
        s.keys(window, "ctrl+v", "shift+Insert")
        try:
            click_source(s, window, button=2)
        except RuntimeError:  # the window is gone
            s.check(alive(pid), f"Main ended ({s.program_status(pid)})")
            raise
    with s.step("Main goes on: Source holds the typed text and takes more"):
        # Main handles the keys and clicks in order: the copy comes back only once it has handled the
        # pastes.
        s.type_text(window, "!")
        s.keys(window, "ctrl+a", "ctrl+c")

        def copied():
            s.check(alive(pid), f"Main ended ({s.program_status(pid)})")
            return s.clipboard()
        text = s.wait_until("the copy did not reach the clipboard", copied, kvo_e2e.COMMAND_WAIT)
        s.check(text == "my text!", f"Source holds {text!r}, not the typed 'my text!'")
        s.screenshot(window, "after-pastes-of-nothing")
    with s.step("close the main window"):
        close_main(s, window, pid)


def walk_skin(s):
    prepare(s)
    skins = [n[:-4] for n in os.listdir(os.path.join(s.install, "Skin")) if n.endswith(".skn")]
    with s.step("shipped skins are installed"):
        s.check(len(skins) >= 2, f"the install folder's Skin holds {skins}")
    # The last one listed, so that the choice needs the keyboard to move through the list.
    chosen = skins[-1]
    with s.step("start Main"):
        window, pid = start_main(s)
    with s.step("switch the skin function on (\"皮肤\" → \"关闭/打开皮肤功能\")"):
        menu(s, window, 1, 1)
        s.wait_until("skin/enable was not stored as 1", lambda: s.settings().get("skin/enable") == "1",
                     kvo_e2e.COMMAND_WAIT)
    with s.step("open the skin selector (\"皮肤\" → \"更换皮肤\")"):
        menu(s, window, 1, 2)
        selector = s.wait_window("皮肤选择器", pid=pid)
        s.screenshot(selector, "skin-selector")
    with s.step(f"choose {chosen} in the list and press \"确定\""):
        s.keys(selector, "Home", *(["Down"] * (len(skins) - 1)))
        s.screenshot(selector, f"skin-selector-{chosen}")
        s.keys(selector, "Tab", "Tab", "Tab", "space")  # "下载新皮肤", "导入", "确定"
        s.answer_message("消息", pid=pid, shot="skin-applied")
        s.wait_window_gone(selector)
    expected_path = os.path.join(s.install, "Skin", chosen + ".skn")
    with s.step("the settings hold the applied skin"):
        settings = s.settings()
        s.check(settings.get("skin/enable") == "1", f"skin/enable is {settings.get('skin/enable')!r}")
        stored = settings.get("skin/skinpic", "")
        s.check(os.path.normpath(stored) == os.path.normpath(expected_path),
                f"skin/skinpic is {stored!r}, not {expected_path!r}")
    candidates = skin_candidates(s)
    with s.step(f"the main window shows {chosen}"):
        shown, scores = background_of(s, window, candidates)
        s.check(shown == chosen, f"the background looks like {shown} (differences {scores})")
        s.screenshot(window, f"main-window-{chosen}")
    with s.step("end Main with its exit item"):
        exit_main(s, window, pid)
    with s.step(f"next start: the main window shows {chosen} again"):
        window, pid = start_main(s, shot=f"next-start-{chosen}")
        shown, scores = background_of(s, window, candidates)
        s.check(shown == chosen, f"the background looks like {shown} (differences {scores})")
        settings = s.settings()
        s.check(os.path.normpath(settings.get("skin/skinpic", "")) == os.path.normpath(expected_path),
                f"the start changed skin/skinpic to {settings.get('skin/skinpic')!r}")
    with s.step("close the main window"):
        close_main(s, window, pid)


def publish_releases(s, tamper=None):
    """Newer releases: the built programs with a release marker appended (trailing bytes change
    nothing in how they load or run), each signed with the session's key. With `tamper`, that
    component's signed file gets one payload byte changed after signing."""
    releases = os.path.join(s.root, "releases")
    os.makedirs(releases)
    payloads, signed = {}, {}
    for component in kvo_e2e.COMPONENTS:
        with open(os.path.join(s.bin_dir, component), "rb") as f:
            payload = f.read() + f"\nkvo e2e release of {component} {s.marker}\n".encode()
        payloads[component] = payload
        payload_path = os.path.join(releases, component + ".payload")
        with open(payload_path, "wb") as f:
            f.write(payload)
        signed[component] = os.path.join(releases, component)
        s.sign(component, payload_path, signed[component])
        if component == tamper:
            with open(signed[component], "r+b") as f:
                f.seek(len(payload) // 2)
                byte = f.read(1)
                f.seek(len(payload) // 2)
                f.write(bytes([byte[0] ^ 0x01]))
    return payloads, signed


def wizard_pages(s, pid):
    """The wizard's page windows, shown or hidden: a page stays loaded once shown."""
    return [w for w in s.windows_titled(WIZARD_TITLE, visible_only=False) if s.window_pid(w) == pid]


def run_update_to_install(s, shots_prefix="wizard"):
    """From Main's start to the moment the download page has been left: Main announces the update,
    the wizard's welcome page, the server check, the download page. Returns the wizard's pid and the
    page windows seen."""
    with s.step("Main's start-up check announces the update (\"更新提示\")"):
        main = s.start_program("Main.exe")
        notice = s.wait_first_window(main.pid, "更新提示")
        s.screenshot(notice, "update-notice")
        s.keys(notice, "Return")
    with s.step("Main ends and starts the update wizard"):
        s.wait_until("Main did not end after the update notice",
                     lambda: not alive(main.pid), kvo_e2e.PROCESS_WAIT)
        page1 = s.wait_window(WIZARD_TITLE)
        wizard = s.window_pid(page1)
        s.check(wizard in s.program_pids("Updater.exe"),
                f"the wizard's window belongs to process {wizard}, not to the install folder's Updater.exe")
    with s.step("welcome page: \"下一步\""):
        s.screenshot(page1, f"{shots_prefix}-1-welcome")
        s.keys(page1, "space")  # the page's one button has the focus
    with s.step("server check, then the download page"):
        # The check page lives only as long as the three page fetches; the download page is the third
        # page window the wizard has made.
        def download_page():
            pages = wizard_pages(s, wizard)
            visible = [w for w in pages if w in s.visible_windows() and w != page1]
            return visible[0] if len(pages) >= 3 and visible else None
        page3 = s.wait_until("the download page did not appear", download_page, WINDOW_WAIT)
        s.screenshot(page3, f"{shots_prefix}-3-download")
    with s.step("download page: \"立即安装\" fetches the files over FTP"):
        s.keys(page3, "Tab", "space")  # from the list to the button
    return wizard, page1, page3


def installed(s, name):
    path = os.path.join(s.install, name)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def walk_update(s):
    s.make_key()
    payloads, signed = publish_releases(s)
    prepare(s, NEWER_PAGES, signed)
    before = s.install_tree()
    with open(os.path.join(s.install, "Restart.exe"), "rb") as f:
        restart = f.read()
    wizard, page1, page3 = run_update_to_install(s)
    with s.step("install page: shown after the install, which replaced Main.exe and Data.dll"):
        page4 = s.wait_until(
            "the install page did not appear",
            lambda: next((w for w in s.visible_windows()
                          if s.window_pid(w) == wizard and w not in (page1, page3)
                          and s.window_name(w) == WIZARD_TITLE), None), WINDOW_WAIT)
        s.screenshot(page4, "wizard-4-finish")
        pages = wizard_pages(s, wizard)
        s.check(len(pages) == 4, f"the wizard made {len(pages)} page windows, not four")
        s.check(installed(s, "Main.exe") == payloads["Main.exe"], "Main.exe is not the new release")
        s.check(installed(s, "Data.dll") == payloads["Data.dll"], "Data.dll is not the new release")
        s.check(installed(s, "Upd_Updater.exe") == payloads["Updater.exe"],
                "Upd_Updater.exe is not staged with the new wizard")
        s.check(not os.path.exists(os.path.join(s.install, "UpdateFiles")), "UpdateFiles is still there")
    # The new releases are copies of the installed programs and know themselves as version 1, so the
    # server now says 1, as it would for a Main that knows itself as the new version.
    s.set_version_pages(CURRENT_PAGES)
    with s.step("\"完成\": the wizard ends, the new Main.exe and Restart.exe start"):
        s.keys(page4, "Tab", "space")  # from the ticked check box to the button
        s.wait_until("the wizard did not end", lambda: not alive(wizard),
                     kvo_e2e.PROCESS_WAIT)
        main_pid = s.wait_started_main()
        main_window = s.wait_main_window(main_pid, "new-main-window")
        with open(f"/proc/{main_pid}/exe", "rb") as f:
            s.check(f.read() == payloads["Main.exe"], "the started Main is not the new Main.exe")
    with s.step("Restart swaps the wizard and tells the user (\"VarroLauncher\")"):
        s.answer_message("VarroLauncher", shot="restart-message")
        s.wait_programs_ended("Restart.exe")
    with s.step("the install folder holds the new files byte for byte"):
        for component in kvo_e2e.COMPONENTS:
            s.check(installed(s, component) == payloads[component], f"{component} is not the new release")
        s.check(installed(s, "Restart.exe") == restart, "Restart.exe changed")
        s.check(not os.path.exists(os.path.join(s.install, "Upd_Updater.exe")), "Upd_Updater.exe is left")
        s.check(not os.path.exists(os.path.join(s.install, "UpdateFiles")), "UpdateFiles is left")
        after = s.install_tree()
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        s.check(changed == sorted(kvo_e2e.COMPONENTS), f"files that changed: {changed}")
    with s.step("the new Main converts through the new Data.dll"):
        copied = convert_look_alike(s, main_window, main_pid, LOOK_ALIKE_CASES[0][0], first=True)
        s.check(copied == LOOK_ALIKE_CASES[0][1], f"the clipboard holds {copied!r}")
        data = os.stat(os.path.join(s.install, "Data.dll"))
        with open(f"/proc/{main_pid}/maps") as f:
            inodes = {int(line.split()[4]) for line in f if line.rstrip().endswith("/Data.dll")}
        s.check(inodes == {data.st_ino}, "Main did not load the installed new Data.dll")
    with s.step("close the new main window"):
        close_main(s, main_window, main_pid)
        s.wait_programs_ended()


def walk_update_tampered(s, component):
    s.make_key()
    payloads, signed = publish_releases(s, tamper=component)
    prepare(s, NEWER_PAGES, signed)
    before = s.install_tree()
    wizard, page1, page3 = run_update_to_install(s, shots_prefix="tampered")
    with s.step("the wizard reports the file that fails its signature check and ends"):
        report = s.wait_window("出现错误", pid=wizard)
        s.screenshot(report, "tampered-report")
        s.keys(report, "Return")
        s.wait_until("the wizard did not end after its report",
                     lambda: not alive(wizard), kvo_e2e.PROCESS_WAIT)
    with s.step("nothing was installed: the install folder is byte-identical to before"):
        after = s.install_tree()
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        s.check(changed == [], f"files that changed: {changed}")
        s.check(s.program_pids() == [], "a program of the install folder was started")


WALKS = {
    "first-start": walk_first_start,
    "pages-held-open": walk_pages_held_open,
    "look-alike": walk_look_alike,
    "simplified-traditional": walk_simplified_traditional,
    "empty-clipboard": walk_empty_clipboard,
    "skin": walk_skin,
    "update": walk_update,
    # One changed byte in any of the three signed files stops the whole install.
    "update-tampered-main": functools.partial(walk_update_tampered, component="Main.exe"),
    "update-tampered-data": functools.partial(walk_update_tampered, component="Data.dll"),
    "update-tampered-updater": functools.partial(walk_update_tampered, component="Updater.exe"),
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("walk", choices=sorted(WALKS))
    parser.add_argument("--shots", help="folder for a picture of each window met (of the last passing run)")
    parser.add_argument("--run-dir", default=os.environ.get("KVO_TEST_RUN_DIR"),
                        help="folder of this run for pictures and program logs (default: $KVO_TEST_RUN_DIR)")
    parser.add_argument("--force-ad", metavar="LIBRARY",
                        help="preload LIBRARY (force_ad.so) so that every start of Main shows the advertisement")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("the walks need root: the update host listens on ports 80 and 21", file=sys.stderr)
        return 77
    return kvo_e2e.run_walk(args.walk, WALKS[args.walk], args.shots, args.keep, run_dir=args.run_dir,
                            force_ad=args.force_ad)


if __name__ == "__main__":
    sys.exit(main())
