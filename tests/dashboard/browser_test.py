#!/usr/bin/env python3
"""The station's page in a real browser: headless Chromium, driven by
Selenium, watches a station of four slots flash kvsim boards and checks that
the tiles go from waiting to updating to PASS and FAIL without a reload, that
names holding markup stay text, and takes a screenshot.

Usage: browser_test.py KVUPLOADER_CLI KVSIM IMAGE SCREENSHOT.png
Exit 77 (skipped) only when Chromium or its driver is missing."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")

# A port and a station whose names would run script if they became markup.
HOSTILE_PORT = 'slot3 "<img src=x onerror=window.kvInjected=1>'
HOSTILE_STATION = "line <script>window.kvInjected=2</script> 'A'"

# Records every state each tile shows, as the page redraws it.
WATCH_TILES = """
window.kvLoadMark = 'loaded-once';
window.kvSeen = {};
const note = () => {
  for (const tile of document.querySelectorAll('#slots .tile')) {
    const seen = (window.kvSeen[tile.dataset.slot] ||= []);
    if (seen[seen.length - 1] !== tile.dataset.state) seen.push(tile.dataset.state);
  }
};
new MutationObserver(note).observe(document.getElementById('slots'), {childList: true});
note();
"""


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def first_line(path):
    """The first line written to the file at `path`, once it is whole."""
    with open(path) as text:
        line = text.readline()
    return line if line.endswith("\n") else None


def start_program(args, output, **options):
    """`args` with its stderr (and stdout, unless given) in the file `output`:
    a pipe that no one reads would fill and hold the program up."""
    with open(output, "w") as out:
        options.setdefault("stdout", out)
        return subprocess.Popen(args, stderr=out, **options)


def start_board(kvsim, link, *faults):
    output = link + ".kvsim"
    board = start_program([kvsim, "--link", link, *faults], output, stdin=subprocess.DEVNULL)
    wait_for("kvsim's terminal", lambda: first_line(output), 10)
    return board


def start_station(cli, folder, ports, image):
    args = [cli, "--station", "--no-record", "--log-dir", folder, "--station-name",
            HOSTILE_STATION, "--dashboard", "0"]
    for port in ports:
        args += ["--port", port]
    shown = os.path.join(folder, "station.err")
    station = start_program(args + [image], shown, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, cwd=folder)
    line = wait_for("the station's first line", lambda: first_line(shown), 10)
    if not line.startswith("dashboard: http://127.0.0.1:"):
        fail("the station did not say where its dashboard is: " + line)
    return station, line.split(" ", 1)[1].strip()


def browser(folder):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for flag in ("--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1600,1150",
                 "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"intl.accept_languages": "ja"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def api_state(url):
    direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # loopback, no proxy
    with direct.open(url + "api/state", timeout=5) as answer:
        return json.load(answer)


def states(driver):
    return driver.execute_script(
        "return Object.fromEntries([...document.querySelectorAll('#slots .tile')]"
        ".map(t => [t.dataset.slot, t.dataset.state]))")


def in_order(seen, wanted):
    """Whether `wanted` comes in `seen` in this order (other states between)."""
    position = 0
    for state in seen:
        if position < len(wanted) and state == wanted[position]:
            position += 1
    return position == len(wanted)


def check_page(driver):
    if driver.execute_script("return document.documentElement.lang") != "ja":
        fail("the page is not in Japanese for a browser that asks for it")
    if driver.execute_script("return window.kvInjected") is not None:
        fail("a name ran as script")
    if driver.execute_script("return document.querySelectorAll('img, #slots script').length"):
        fail("a name became an element")
    shown = driver.execute_script("return document.getElementById('station-name').textContent")
    if shown != HOSTILE_STATION:
        fail("the station's name is shown as %r" % shown)
    ports = driver.execute_script(
        "return [...document.querySelectorAll('.tile .name')].map(n => n.textContent)")
    if not any(port.endswith(HOSTILE_PORT) for port in ports):
        fail("the port's name is not shown as given: %r" % ports)


def check_fail_tile(driver, last):
    """The FAIL of a board that answered ERROR: its tile and its recent row
    name the cause and the line in Japanese; a pty has no USB identity."""
    if last.get("cause") != "device-error" or not isinstance(last.get("failingLine"), int):
        fail("the FAIL's result is %r" % last)
    tile = driver.execute_script(
        "const t = document.querySelector('#slots .tile[data-slot=\"2\"]');"
        "const text = (c) => (t.querySelector(c) || {}).textContent;"
        "return {cause: text('.cause'), line: text('.line'), identity: text('.identity')};")
    wanted = {"cause": "機器から ERROR を受信しました",
              "line": "%d 行目" % last["failingLine"], "identity": "USB の情報なし"}
    if tile != wanted:
        fail("the FAIL tile shows %r, not %r" % (tile, wanted))
    row = driver.execute_script(
        "return [...document.querySelectorAll('#recent td.cause')].map(c => c.textContent)")
    if wanted["cause"] + " · " + wanted["line"] not in row:
        fail("the recent results name no cause and line: %r" % row)


def short_image(image, folder, lines=300):
    """The first data lines of `image` and its end record: a board's update in
    a second or two."""
    with open(image) as source:
        records = source.read().split()
    data = [r for r in records if r[:2] in ("S1", "S2", "S3")][:lines]
    ends = [r for r in records if r[:2] in ("S7", "S8", "S9")]
    path = os.path.join(folder, "short.mot")
    with open(path, "w") as target:
        target.write("\n".join(records[:1] + data + ends) + "\n")
    return path


def run(cli, kvsim, image, screenshot):
    folder = tempfile.mkdtemp(prefix="kvdash-")
    boards, station, driver = [], None, None
    try:
        image = short_image(image, folder)
        # The ports by names such as a station's operator gives, in the station's folder.
        names = ["ttyKQ1", "ttyKQ2", HOSTILE_PORT, "ttyKQ4"]
        links = [os.path.join(folder, name) for name in names]
        station, url = start_station(cli, folder, ["./" + name for name in names], image)
        driver = browser(folder)
        driver.get(url)
        wait_for("four tiles", lambda: len(states(driver)) == 4)
        driver.execute_script(WATCH_TILES)
        if set(states(driver).values()) != {"waiting"}:
            fail("the slots do not start waiting: %r" % states(driver))
        boards.append(start_board(kvsim, links[0], "--line-latency-us", "2000"))
        boards.append(start_board(kvsim, links[1], "--line-latency-us", "2000", "--error-at", "40"))
        wait_for("PASS and FAIL", lambda: states(driver).get("1") == "pass"
                 and states(driver).get("2") == "fail")
        boards.append(start_board(kvsim, links[2], "--line-latency-us", "20000"))
        wait_for("the third board updating", lambda: states(driver).get("3") == "updating")
        # A percent well above zero in the picture.
        wait_for("the third board at 10%", lambda: api_state(url)["slots"][2]["percent"] >= 10)
        seen = driver.execute_script("return window.kvSeen")
        for slot, wanted in (("1", ["waiting", "updating", "pass"]),
                             ("2", ["waiting", "updating", "fail"]),
                             ("3", ["waiting", "updating"]), ("4", ["waiting"])):
            if not in_order(seen.get(slot, []), wanted):
                fail("slot %s went through %r, not %r" % (slot, seen.get(slot), wanted))
        if driver.execute_script("return window.kvLoadMark") != "loaded-once":
            fail("the page was loaded again")
        recent = driver.execute_script(
            "return document.querySelectorAll('#recent tbody tr').length")
        if recent != 2:
            fail("%d recent results instead of 2" % recent)
        check_page(driver)
        state = json.loads(driver.execute_script(
            "return fetch('/api/state').then(r => r.text())"))
        if (state["totals"]["passed"], state["totals"]["failed"]) != (1, 1):
            fail("the totals are %r" % state["totals"])
        check_fail_tile(driver, state["slots"][1]["last"])
        driver.save_screenshot(screenshot)
        print("screenshot: " + screenshot)
    finally:
        if driver:
            driver.quit()
        if station:
            for _ in range(3):  # the third Ctrl-C ends the running update at once
                station.send_signal(signal.SIGINT)
                time.sleep(0.2)
            station.wait(timeout=30)
        for board in boards:
            board.terminate()
            board.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    if not CHROMIUM or not DRIVER:
        print("skipped: chromium and chromium-driver are not installed", file=sys.stderr)
        return SKIP
    run(*[os.path.abspath(arg) for arg in sys.argv[1:]])
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
