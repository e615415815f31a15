#!/usr/bin/env python3
"""The demo's run report as a browser shows it.

Writes the demo plant's report with `dedado run --virtual --report`, opens it in headless Chromium
with networking off, and checks from the rendered page (--dump-dom, after the page's script ran):
the page's script ran to its end, one trend per plain gate of the plant file, each with its
series; the outage band of the RTU the scenario takes offline, at the times it was failing; the
four alarms with their RTU times; the refused write; the verdict with every expectation; and,
through a probe the test adds after the page's own script, which opens every group of gates (a
closed one builds its gates when opened), the tip the pointer shows on a trend.
Then it takes a screenshot and checks that it is not blank.

--break script|series spoils the page before it is opened (a script error, a trend left out) and
expects the checks to reject it: the test shows that it can fail.

Exit codes: 0 passed, 1 failed, 77 skipped (no chromium here; CTest reports the test skipped).
"""

import argparse
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import time
import tomllib
import zlib

SKIPPED = 77

# Headless, with no network of its own: no QUIC, no background fetches, no component updates, no
# sync, and a fresh profile each time.
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--hide-scrollbars",
]


class Page(html.parser.HTMLParser):
    """What the checks read from the rendered page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ready = None
        self.ready_ms = None
        self.probe = ""
        self.trends = {}       # gate -> data-points, of the plain gates' trends
        self.bands = []        # (rtu, from_ms, until_ms) of the RTUs' failing times
        self.marks = []        # (classes, gate, title)
        self.verdict = None
        self.verdict_text = ""
        self.expectations = []  # (line, outcome)
        self.external = []     # any reference to something outside the page
        self._svg = None       # (classes, attributes) of the svg we are in
        self._mark = None
        self._in_verdict = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for name in ("src", "href"):
            if name in a and not a[name].startswith("#"):
                self.external.append(f"<{tag} {name}={a[name]}>")
        if tag == "link":
            self.external.append("<link>")
        if tag == "html":
            self.ready = a.get("data-ready")
            self.ready_ms = a.get("data-ready-ms")
            self.probe = a.get("data-probe", "")
        elif tag == "svg":
            self._svg = (a.get("class", ""), a)
            if a.get("class") == "trend plain":
                self.trends[int(a["data-gate"])] = int(a["data-points"])
        elif tag == "rect" and "band" in a.get("class", "").split() and self._svg:
            until = a.get("data-until-ms")
            self.bands.append((int(self._svg[1]["data-rtu"]), int(a["data-from-ms"]),
                               int(until) if until else None))
        elif tag == "path" and a.get("class", "").startswith("mk ") and self._svg:
            self._mark = [a["class"], int(self._svg[1].get("data-gate", -1)), ""]
        elif tag == "p" and a.get("id") == "verdict-line":
            self.verdict = a.get("data-verdict")
            self._in_verdict = True
        elif tag == "tr" and "expectation" in a.get("class", "").split():
            self.expectations.append((int(a["data-line"]), a["data-outcome"]))

    def handle_endtag(self, tag):
        if tag == "svg":
            self._svg = None
        elif tag == "path" and self._mark:
            self.marks.append(tuple(self._mark))
            self._mark = None
        elif tag == "p":
            self._in_verdict = False

    def handle_data(self, data):
        if self._mark is not None:
            self._mark[2] += data
        if self._in_verdict:
            self.verdict_text += data


PROBE = """<script>(function () {
  // Every group opened, as a click opens it: the closed ones build their gates then.
  document.querySelectorAll('details.group:not([open])').forEach(function (group) {
    group.open = true;
  });
  var svg = document.querySelector('svg.trend[data-gate="2"]'), box = svg.getBoundingClientRect();
  var x = box.left + box.width * 60000 / Number(svg.dataset.span), y = box.top + box.height / 2;
  svg.dispatchEvent(new MouseEvent('mousemove', {bubbles: true, clientX: x, clientY: y}));
  document.documentElement.dataset.probe = document.getElementById('tip').textContent;
})();</script>"""


def chromium(binary, profile, *args, timeout=60):
    return subprocess.run([binary, *CHROMIUM_FLAGS, f"--user-data-dir={profile}", *args],
                          capture_output=True, timeout=timeout, check=False)


def png_pixels(path):
    """The RGB(A) rows of an 8-bit, non-interlaced PNG, as Chromium writes its screenshots."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"a PNG this check does not read: depth {depth}, colour {colour}")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def blank_check(path):
    """Why the screenshot looks blank, or None: most of it one colour, or hardly any ink."""
    width, height, channels, rows = png_pixels(path)
    colours, inked = set(), 0
    for row in rows[::4]:
        for x in range(0, width * channels, channels * 4):
            pixel = row[x:x + 3]
            colours.add(pixel)
            if sum(pixel) < 600:
                inked += 1
    sampled = len(rows[::4]) * len(range(0, width * channels, channels * 4))
    if len(colours) < 16:
        return f"only {len(colours)} colours"
    if inked < sampled // 100:
        return f"only {inked} of {sampled} sampled pixels hold anything"
    return None


def expected_from(plant_path):
    plant = tomllib.load(open(plant_path, "rb"))
    rtus = {rtu["name"]: rtu["address"] for rtu in plant["rtu"]}
    plain = sorted(g["id"] for g in plant["gate"] if not g["address"].startswith("!"))
    offline = [e for e in plant.get("event", []) if e["action"] == "offline"]
    online = [e for e in plant.get("event", []) if e["action"] == "online"]
    assert len(offline) == 1 and len(online) == 1, "the demo takes one RTU offline and back"
    refused = [x for x in plant.get("expect", []) if x.get("kind") == "write"
               and x.get("result") == "refused"]
    return {
        "plain": plain,
        "failing": rtus[offline[0]["rtu"]],
        "offline_ms": int(offline[0]["at"] * 1000),
        "online_ms": int(online[0]["at"] * 1000),
        "refused_writes": [x["gate"] for x in refused],
        "expectations": len(plant.get("expect", [])),
    }


def check(page, expected):
    faults = []
    if page.ready is None:
        faults.append("the page's script did not run to its end (no data-ready): a script error")
    if page.external:
        faults.append(f"the page refers to something outside it: {page.external[:3]}")
    if sorted(page.trends) != expected["plain"]:
        faults.append(f"trends of gates {sorted(page.trends)}, not one per plain gate "
                      f"{expected['plain']}")
    empty = [gate for gate, points in page.trends.items() if points == 0]
    if empty:
        faults.append(f"the trends of gates {empty} have no values")
    bands = [b for b in page.bands if b[0] == expected["failing"]]
    if len(bands) != 1:
        faults.append(f"RTU {expected['failing']} shows {len(bands)} failing times, not one")
    else:
        _, start, until = bands[0]
        # Failing from the first request after it went offline (within the scan period and the
        # reply's latency) until the first value after it came back (within a scan).
        if not expected["offline_ms"] <= start <= expected["offline_ms"] + 1500:
            faults.append(f"the outage band begins at {start} ms, not just after "
                          f"{expected['offline_ms']} ms")
        if until is None or not expected["online_ms"] <= until <= expected["online_ms"] + 1500:
            faults.append(f"the outage band ends at {until} ms, not just after "
                          f"{expected['online_ms']} ms")
    others = [b for b in page.bands if b[0] != expected["failing"]]
    if others:
        faults.append(f"other RTUs show failing times: {others}")
    alarms = [m for m in page.marks if m[0] == "mk alarm"]
    if len(alarms) != 4 or not all("RTU time 2025-" in m[2] for m in alarms):
        faults.append(f"{len(alarms)} alarm marks, not the four with their RTU times: {alarms}")
    refused = [m for m in page.marks if m[0] == "mk write refused"]
    if [m[1] for m in refused] != expected["refused_writes"]:
        faults.append(f"refused writes on gates {[m[1] for m in refused]}, not "
                      f"{expected['refused_writes']}")
    # Gate 2 (COMP_DISCH_PRESS) holds 1455 from its alarm at 8 s to the end.
    if "host 1455" not in page.probe:
        faults.append(f"the pointer on gate 2's trend at 60 s shows {page.probe!r}, not host 1455")
    if page.verdict != "passed" or "all 14 expectations hold" not in page.verdict_text:
        faults.append(f"verdict {page.verdict}: {page.verdict_text!r}")
    if len(page.expectations) != expected["expectations"] or any(
            outcome != "held" for _, outcome in page.expectations):
        faults.append(f"expectations shown: {page.expectations}")
    return faults


def spoil(report, how):
    text = open(report, encoding="utf-8").read()
    if how == "script":
        spoilt = text.replace("<script>", "<script>undefinedFunction();", 1)
    else:
        start = text.index('<div class="chart"><div class="y">', text.index('data-gate="9"'))
        spoilt = text[:start] + text[text.index("</svg></div>", start) + len("</svg></div>"):]
    assert spoilt != text
    open(report, "w", encoding="utf-8").write(spoilt)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--plant", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--break", dest="spoil", choices=["script", "series"])
    parser.add_argument("--screenshot", help="keep the screenshot here as well")
    args = parser.parse_args()

    # DEDADO_CHROMIUM names another Chromium binary (or, when it names none, shows the skip).
    binary = shutil.which(os.environ.get("DEDADO_CHROMIUM", "chromium"))
    if binary is None:
        print("SKIPPED: Debian's chromium is missing here (apt-get install chromium); the report "
              "is not checked in a browser")
        return SKIPPED

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    report = os.path.join(args.work, "demo-report.html")
    started = time.monotonic()
    run = subprocess.run([args.cli, "run", "--virtual", "--view", "lines", "--module", args.module,
                          "--plant", args.plant, "--report", report],
                         capture_output=True, text=True, timeout=120, check=False)
    if run.returncode != 0:
        print(run.stdout[-2000:], run.stderr[-2000:])
        print(f"FAILED: dedado run exited {run.returncode}")
        return 1
    if args.spoil:
        spoil(report, args.spoil)
    # The page as the test opens it, with a probe after the page's own script: the pointer over
    # gate 2's trend at 60 s, and the tip the page shows for it.
    probe = os.path.join(args.work, "demo-report-probed.html")
    with open(report, encoding="utf-8") as page_file, open(probe, "w", encoding="utf-8") as out:
        out.write(page_file.read().replace("</body>", PROBE + "</body>"))
    url = "file://" + os.path.abspath(probe)

    # The virtual time budget lets the page's tasks after its load run (the opened groups' gates
    # are built then) before the page is taken.
    dom = chromium(binary, os.path.join(args.work, "profile-dom"), "--virtual-time-budget=5000",
                   "--dump-dom", url)
    page = Page()
    page.feed(dom.stdout.decode("utf-8", "replace"))
    faults = check(page, expected_from(args.plant))

    shot = os.path.join(args.work, "demo-report.png")
    chromium(binary, os.path.join(args.work, "profile-shot"), "--window-size=1280,1000",
             f"--screenshot={shot}", url)
    if not os.path.exists(shot):
        faults.append("no screenshot was taken")
    else:
        blank = blank_check(shot)
        if blank:
            faults.append(f"the screenshot looks blank: {blank}")
        if args.screenshot:
            shutil.copyfile(shot, args.screenshot)
    elapsed = time.monotonic() - started

    if args.spoil:
        if not faults:
            print(f"FAILED: the report spoilt by --break {args.spoil} passed the checks")
            return 1
        print(f"the report spoilt by --break {args.spoil} is rejected, as it must be:")
        for fault in faults:
            print("  " + fault)
        return 0
    for fault in faults:
        print("FAILED: " + fault)
    if faults:
        return 1
    print(f"the demo's report in Chromium: {len(page.trends)} trends, the outage band of RTU "
          f"{page.bands[0][0]} from {page.bands[0][1]} ms to {page.bands[0][2]} ms, "
          f"{len([m for m in page.marks if m[0] == 'mk alarm'])} alarms, the refused write, "
          f"{page.verdict_text}; the pointer's tip {page.probe!r}; the page ready "
          f"{page.ready_ms} ms after it began to load; screenshot not blank "
          f"({elapsed:.1f} s in all)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
