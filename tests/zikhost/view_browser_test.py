"""zikhost view in a real browser: Debian's chromium, headless, driven by chromedriver.

Each case starts zikhost on a simulated camera of its own (256 x 64 Mono8 at 30 frames/s: byte i
of frame n is (n + i) mod 256, so every row of a frame is the same ramp), opens the page and ends
zikhost with Ctrl-C, which must stop, release and sum up. ZIKHOST names the program.
"""
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

ZIKHOST = os.environ["ZIKHOST"]
WAIT_S = 10  # at most, for anything the page must show; it normally takes well under a second
WIDTH, HEIGHT, RATE = 256, 64, 30


def camera_config(width=WIDTH, height=HEIGHT, pixel_format="Mono8"):
    return {
        # The SDK refuses every write of BlackLevel, as a camera refuses a value it cannot take.
        "faults": [{"entry": "KvxFeatureFloatSet", "feature": "BlackLevel", "status": -7}],
        "cameras": [{
            "id": "DEV_VIEW01", "model": "QG-View", "serial": "V-0001",
            "frameRate": RATE, "image": "pattern",  # byte i of a frame is (frame ID + i) mod 256
            "features": [
                {"name": "Width", "type": "Int", "value": width, "min": 8, "max": 4096},
                {"name": "Height", "type": "Int", "value": height, "min": 8, "max": 4096},
                {"name": "PixelFormat", "type": "Enum", "value": pixel_format,
                 "entries": [{"name": "Mono8", "value": 17301505}, {"name": "RGB8", "value": 35127316}]},
                {"name": "TriggerMode", "type": "Enum", "entries": ["Off", "On"], "value": "Off"},
                {"name": "Gain", "type": "Float", "value": 1.0, "min": 0.0, "max": 24.0},
                {"name": "BlackLevel", "type": "Float", "value": 0.0, "min": 0.0, "max": 100.0},
                {"name": "AcquisitionStart", "type": "Command"},
                {"name": "AcquisitionStop", "type": "Command"},
            ],
        }],
    }


def decode_grey_png(path):
    """The rows of an 8-bit grey PNG file without interlacing, as zikhost writes them."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, header, idat = 8, None, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    assert (depth, colour) == (8, 0), header
    raw, rows, previous = zlib.decompress(idat), [], bytearray(width)
    for y in range(height):
        kind, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            left = line[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    return rows


class ViewRun:
    """zikhost view on its own simulated camera, with its own log, registry and journal."""

    def __init__(self, config, *arguments):
        self.folder = tempfile.mkdtemp(prefix="zikhost-view-")
        config_path = os.path.join(self.folder, "cameras.json")
        with open(config_path, "w") as file:
            json.dump(config, file)
        self.journal = os.path.join(self.folder, "journal.txt")
        environment = dict(os.environ, KVXSIM_CONFIG=config_path, KVXSIM_JOURNAL=self.journal,
                           VELMIRA_COMMON_DOCUMENTS=os.path.join(self.folder, "documents"),
                           VELMIRA_REGISTRY_FILE=os.path.join(self.folder, "registry.reg"))
        self.out = open(os.path.join(self.folder, "out.txt"), "w+")
        self.err = open(os.path.join(self.folder, "err.txt"), "w+")
        self.process = subprocess.Popen([ZIKHOST, "view", "0", "--out", self.folder, *arguments],
                                        stdout=self.out, stderr=self.err, env=environment)
        self.url = self._printed_url()

    def _printed_url(self):
        deadline = time.monotonic() + WAIT_S
        while time.monotonic() < deadline and self.process.poll() is None:
            with open(self.out.name) as file:
                found = re.search(r"http://\S+", file.read())
            if found:
                return found.group(0)
            time.sleep(0.05)
        raise AssertionError("zikhost printed no address:\n" + self.output())

    def output(self):
        with open(self.out.name) as out, open(self.err.name) as err:
            return "--- output:\n" + out.read() + "--- errors:\n" + err.read()

    def interrupt(self):
        """Ctrl-C: the exit code and what zikhost printed."""
        self.process.send_signal(signal.SIGINT)
        try:
            code = self.process.wait(WAIT_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        return code, self.output()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class ViewBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="zikhost-view-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + cls.profile, "--window-size=1280,900",
                     # A name that resolves to this machine, as a rebound DNS name would.
                     "--host-resolver-rules=MAP rebound.test 127.0.0.1"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.browser.set_page_load_timeout(WAIT_S)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def start(self, config=None, *arguments):
        run = ViewRun(config or camera_config(), *arguments)
        self.addCleanup(run.close)
        self.run_ = run
        return run

    def finish(self, run):
        """Ctrl-C ends the view cleanly: 130, the summary, the channel released."""
        code, output = run.interrupt()
        self.assertEqual(code, 130, output)
        self.assertIn("channel 0: ", output)
        self.assertIn("the acquisition is stopped and the channel released", output)
        return output

    def wait_for(self, what, condition):
        try:
            return WebDriverWait(self.browser, WAIT_S, poll_frequency=0.05).until(lambda _: condition())
        except Exception:
            self.fail(what + "\n" + self.run_.output())

    @staticmethod
    def journal(run):
        with open(run.journal) as file:
            return file.read()

    def shown_frame(self):
        # One script, since the page puts a new image element in place for every frame.
        return int(self.browser.execute_script("return document.getElementById('live').dataset.frame || 0"))

    def row_of_shown_image(self, y):
        """The grey values of row y of the image as the browser decoded it, and its frame number."""
        return self.browser.execute_script("""
            const image = document.getElementById('live');
            const canvas = document.createElement('canvas');
            canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const pixels = context.getImageData(0, arguments[0], canvas.width, 1).data;
            return [Number(image.dataset.frame), Array.from(pixels.filter((_, i) => i % 4 == 0))];""", y)

    def test_page_loads_with_the_token_and_is_refused_without_it_or_under_another_host_name(self):
        run = self.start()
        self.browser.get(run.url)
        self.wait_for("no frame shown", lambda: self.shown_frame() > 0)
        self.assertEqual(self.browser.title, "zikhost live view")
        self.wait_for("no features listed", lambda: self.browser.find_elements(By.CSS_SELECTOR, "tr[data-feature=Gain]"))

        base = run.url.split("?")[0]
        port = re.search(r":(\d+)/", base).group(1)
        cases = [
            ("no token", base, "carries no token"),
            ("a wrong token", base + "?token=" + "0" * 32, "not the one zikhost printed"),
            ("another host name", run.url.replace("127.0.0.1", "rebound.test"), 'names the host "rebound.test:' + port),
            ("a frame without token", base + "frame.jpg", "carries no token"),
        ]
        for name, url, refusal in cases:
            with self.subTest(name):
                self.browser.get(url)
                self.assertIn(refusal, self.browser.find_element(By.TAG_NAME, "body").text)
        self.finish(run)

    def test_the_live_image_is_the_scene_and_moves_at_the_cameras_rate(self):
        run = self.start()
        self.browser.get(run.url)
        self.wait_for("no frame shown", lambda: self.shown_frame() > 0)
        first, row = self.row_of_shown_image(HEIGHT // 2)
        self.assertEqual(len(row), WIDTH)
        # Every row is the ramp (n + x) mod 256, with n the frame's own ID; JPEG blurs the wrap from
        # 255 to 0, so only values away from it count.
        start = row[0] if 16 <= row[0] <= 240 else (row[128] - 128) % 256
        near = [x for x in range(WIDTH) if 16 <= (start + x) % 256 <= 240]
        wrong = [(x, row[x]) for x in near if abs(row[x] - (start + x) % 256) > 6]
        self.assertFalse(wrong, "pixels off the ramp starting at %d: %s" % (start, wrong[:8]))

        self.wait_for("the image did not change", lambda: self.shown_frame() > first + 5)
        _, later = self.row_of_shown_image(HEIGHT // 2)
        self.assertNotEqual(later, row)

        # The figures are the camera's: 30 frames/s, 1/30 s apart, 256 x 64 bytes a frame.
        self.wait_for("no rate shown", lambda: float(self.browser.find_element(By.ID, "fps").text or 0) > 0)
        fps = float(self.browser.find_element(By.ID, "fps").text)
        self.assertAlmostEqual(fps, RATE, delta=RATE * 0.2)
        between = self.browser.find_element(By.ID, "between").text
        self.assertTrue(between.startswith("33.333 ms"), between)
        histogram = self.browser.execute_script(
            "const c = document.getElementById('histogram');"
            "return Array.from(c.getContext('2d').getImageData(0, 0, 256, 100).data).some((v, i) => i % 4 == 3 && v > 0);")
        self.assertTrue(histogram, "the histogram is empty")
        self.finish(run)

    def feature_row(self, name):
        return self.browser.find_element(By.CSS_SELECTOR, "tr[data-feature=%s]" % name)

    def set_feature(self, name, value):
        row = self.feature_row(name)
        field = row.find_element(By.TAG_NAME, "input")
        field.clear()
        field.send_keys(value)
        row.find_element(By.TAG_NAME, "button").click()
        answer = lambda: self.feature_row(name).find_element(By.CSS_SELECTOR, "td.answer").text
        return self.wait_for("no answer to the write of " + name, answer)

    def test_features_are_written_through_the_page_and_a_refusal_shows_the_adapters_text(self):
        run = self.start()
        self.browser.get(run.url)
        self.wait_for("no features listed", lambda: self.browser.find_elements(By.CSS_SELECTOR, "tr[data-feature=Gain]"))
        self.assertEqual(self.set_feature("Gain", "3.5"), "Gain = 3.500000")
        self.assertEqual(self.set_feature("Gain", "abc"),
                         '"abc" is not a value for Gain, which takes a number; nothing was written')
        refused = self.set_feature("BlackLevel", "3")
        self.assertIn("KvxFeatureFloatSet for feature 'BlackLevel' failed", refused)
        self.assertIn("error", self.feature_row("BlackLevel").find_element(By.CSS_SELECTOR, "td.answer")
                      .get_attribute("class"))

        # Read back through the adapter: the page lists the features anew (rows not marked as the
        # old ones), and the SDK took 3.5.
        self.browser.execute_script("document.querySelectorAll('#features tr').forEach((r) => r.dataset.old = '1')")
        self.browser.find_element(By.ID, "reload").click()
        read_back = lambda: self.browser.execute_script(
            "const row = document.querySelector('tr[data-feature=Gain]');"
            "return row && !row.dataset.old ? row.querySelector('input').value : null;")
        self.assertEqual(self.wait_for("Gain not listed again", read_back), "3.500000")
        journal = self.journal(run)
        self.assertRegex(journal, r'KvxFeatureFloatSet\([^\n]*"Gain", 3\.5\) -> 0')
        self.assertNotRegex(journal, r'KvxFeatureFloatSet\([^\n]*"Gain", 0[,)]')
        self.finish(run)

    def test_stop_start_and_a_snapshot_that_decodes_to_the_scene(self):
        run = self.start()
        self.browser.get(run.url)
        self.wait_for("no frame shown", lambda: self.shown_frame() > 0)
        adapter = lambda: self.browser.find_element(By.ID, "adapter").text
        self.assertEqual(self.wait_for("no adapter counts shown", lambda: adapter() != "–" and adapter()),
                         "the adapter counts its frames at a stop; none yet")
        run_button = self.browser.find_element(By.ID, "run")
        run_button.click()
        self.wait_for("not stopped", lambda: run_button.text == "Start")
        self.wait_for("no AcquisitionStop", lambda: '"AcquisitionStop") -> 0' in self.journal(run))
        stopped = self.shown_frame()
        # The adapter's counts of the stop, beside the frames received and lost.
        counted = self.wait_for("no adapter counts after the stop", lambda: "received" in adapter() and adapter())
        self.assertRegex(counted, r"^\d+ received, \d+ complete, 0 incomplete, \d+ lost \(at the stop\)$")

        self.browser.find_element(By.ID, "snapshot").click()
        answer = self.wait_for("no snapshot answer", lambda: self.browser.find_element(By.ID, "snapshot-result").text)
        path = re.search(r"written to (\S+\.png)$", answer)
        self.assertTrue(path, answer)
        rows = decode_grey_png(path.group(1))
        self.assertEqual((len(rows), len(rows[0])), (HEIGHT, WIDTH))
        start = rows[0][0]
        wrong = [(x, y) for y, row in enumerate(rows) for x, value in enumerate(row) if value != (start + y * WIDTH + x) % 256]
        self.assertFalse(wrong, "pixels off the scene: %s" % wrong[:8])

        run_button.click()
        self.wait_for("not started again", lambda: self.shown_frame() > stopped + 3)
        self.finish(run)

    def test_a_camera_that_sends_no_frames_is_shown_as_such_and_ends_nothing(self):
        # A wait for each image far shorter than the time without frames.
        run = self.start(None, "--timeout", "0.3")
        self.browser.get(run.url)
        self.wait_for("no frame shown", lambda: self.shown_frame() > 0)
        run_button = self.browser.find_element(By.ID, "run")
        run_result = lambda: self.browser.find_element(By.ID, "run-result").text
        run_button.click()
        self.wait_for("not stopped", lambda: run_result() == "stopped")
        # From its next start the camera waits for a trigger that never comes.
        self.wait_for("no features listed",
                      lambda: self.browser.find_elements(By.CSS_SELECTOR, "tr[data-feature=TriggerMode]"))
        row = self.feature_row("TriggerMode")
        Select(row.find_element(By.TAG_NAME, "select")).select_by_visible_text("On")
        row.find_element(By.TAG_NAME, "button").click()
        self.wait_for("TriggerMode not written",
                      lambda: self.feature_row("TriggerMode").find_element(By.CSS_SELECTOR, "td.answer").text
                      == "TriggerMode = On")
        run_button.click()
        self.wait_for("not started", lambda: run_result() == "started")
        quiet = self.wait_for("the page does not say that no frames come",
                              lambda: self.browser.find_element(By.ID, "quiet").text)
        self.assertRegex(quiet, r"^no frames for \d+ s: the camera delivers none that is complete")
        self.assertEqual(self.browser.find_element(By.ID, "state").text, "running")
        self.assertIsNone(run.process.poll(), "zikhost ended:\n" + run.output())
        self.finish(run)


if __name__ == "__main__":
    unittest.main()
