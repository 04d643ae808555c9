#!/usr/bin/env python3
"""Runs the built plug-in in headless Ardour and checks it against tamberlo-render.

Ardour, with its own temporary home, finds the bundle, builds a session with the drum recording on a track,
the plug-in inserted and a few parameters set through the host, saves it, loads it again and exports it.
The export carries the processed audio on the left and one mark per note-on (note × 128 + velocity) on the right.
tamberlo-render then plays the same file with the same settings; notes and audio must agree.
"""
import argparse
import array
import contextlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ARDOUR_LIB = "/usr/lib/ardour7"
TICKS_PER_SECOND = 282240000  # Ardour's superclock
BEAT_TICKS = 1920  # Ardour's fixed resolution of musical time, ticks per quarter
SCRIPT_DONE = "tamberlo: done"  # what the session scripts print when their work is saved
EXPORT_PRESET_ID = "3a9b1f6e-5a3c-4d0e-9a51-7d1f0c2b8e41"
# 32-bit float WAV through Ardour's own "BWAV 32float Export" format, without normalising or dither.
EXPORT_PRESET = f"""<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="{EXPORT_PRESET_ID}" name="Tamberlo test">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename><Folder relative="1" path="export"/><Field name="label" enabled="1"/></ExportFilename>
</ExportPreset>
"""

# Settings made through the host, as (what the session script sets, the same for tamberlo-render).
# VST3: parameters by their index in the host's list, normalised. LV2: Ardour reaches the plug-in's parameters
# (LV2 patch properties) only through its presets, so a factory program.
NOTE = 38  # what both formats' settings play
HOST_SETTINGS = {
    "VST3": [
        ("0=0.6", ["--set", "threshold=-24"]),      # Threshold -60..0 dB
        (f"16={NOTE / 127!r}", ["--set", f"note={NOTE}"]),  # MIDI Note 0..127
        ("32=0.25", ["--set", "compMakeup=6"]),      # Comp Makeup 0..24 dB
    ],
    "LV2": [("preset=Snare Top", ["--program", "3"])],
}
SIDECHAIN_REJECTION = ("9=1.0", ["--set", "scEnable=1"])  # Sidechain Bleed Reject on


def read_wav(path):
    """Returns (rate, channels, list of float arrays) for PCM 16/24/32-bit and 32-bit float WAV files."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
            if fmt[0] == 0xFFFE:
                fmt = (struct.unpack_from("<H", body, 24)[0],) + fmt[1:]
        elif tag == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    kind, channels, rate, _, _, bits = fmt
    if kind == 3:
        samples = array.array("f", frames)
    elif bits == 24:
        samples = array.array("f", (int.from_bytes(frames[i:i + 3], "little", signed=True) / 8388608.0
                                    for i in range(0, len(frames), 3)))
    else:
        ints = array.array({16: "h", 32: "i"}[bits], frames)
        samples = array.array("f", (v / float(1 << (bits - 1)) for v in ints))
    return rate, channels, [samples[c::channels] for c in range(channels)]


def write_float_wav(path, rate, channels):
    interleaved = array.array("f", (ch[i] for i in range(len(channels[0])) for ch in channels))
    payload = interleaved.tobytes()
    n = len(channels)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(payload)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, n, rate, rate * n * 4, n * 4, 32))
        f.write(b"data" + struct.pack("<I", len(payload)) + payload)


class Ardour:
    """Headless Ardour with a home of its own, so no user setting or plug-in cache is read or written."""

    def __init__(self, home):
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), LD_LIBRARY_PATH=ARDOUR_LIB,
                        ARDOUR_DATA_PATH="/usr/share/ardour7", ARDOUR_CONFIG_PATH="/etc/ardour7",
                        ARDOUR_DLL_PATH=ARDOUR_LIB, LV2_PATH=os.path.join(home, ".lv2"))
        self.home = home
        config = os.path.join(home, ".config", "ardour7")
        os.makedirs(os.path.join(config, "scripts"))
        os.makedirs(os.path.join(config, "export"))
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copy(os.path.join(here, "note_marks.lua"), os.path.join(config, "scripts"))
        with open(os.path.join(config, "export", "tamberlo-test.preset"), "w") as f:
            f.write(EXPORT_PRESET)
        self.build_script = os.path.join(here, "build_session.lua")
        self.export_script = os.path.join(here, "export_session.lua")

    def run(self, *command, done=None):
        """Runs one of Ardour's programs. Ardour's session tool sometimes aborts while it quits (heap corruption
        in its own teardown; it happens as often with a bare session, without the plug-in or any script), so a
        run that printed `done` before quitting has done its work."""
        result = subprocess.run(command, env=self.env, cwd=self.home, capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            if done is not None and done in result.stdout.splitlines():
                print(f"note: {os.path.basename(command[0])} aborted while quitting, after its work was done")
                return result.stdout
            sys.stderr.write(result.stdout + result.stderr)
            if result.returncode < 0 or result.returncode >= 128:
                raise ArdourCrashed(f"{command[0]} died with status {result.returncode} before its work was done")
            raise SystemExit(f"{command[0]} failed with status {result.returncode}")
        return result.stdout

    def install(self, bundle):
        """Copies the bundle where a user installs it; a VST3 is scanned into Ardour's cache first."""
        if bundle.endswith(".vst3"):
            target = os.path.join(self.home, ".vst3", os.path.basename(bundle))
            shutil.copytree(bundle, target)
            # Ardour ignores a cache entry older than the module; its time stamps have whole seconds only.
            module_time = time.time() - 60
            for folder, _, files in os.walk(target):
                for name in files:
                    os.utime(os.path.join(folder, name), (module_time, module_time))
            self.run(os.path.join(ARDOUR_LIB, "ardour-vst3-scanner"), "-f", target)
            return "VST3", self.vst3_uid()
        target = os.path.join(self.home, ".lv2", os.path.basename(bundle))
        shutil.copytree(bundle, target)
        return "LV2", lv2_uri(target)

    def vst3_uid(self):
        cache = os.path.join(self.home, ".cache", "ardour7", "vst")
        for name in os.listdir(cache):
            info = ET.parse(os.path.join(cache, name)).find("VST3Info")
            if info is not None and info.get("name") == "Tamberlo":
                return info.get("uid")
        raise SystemExit("Ardour's scanner did not list the plug-in")

    def lua(self, *args):
        return self.run(os.path.join(ARDOUR_LIB, "luasession"), *args, done=SCRIPT_DONE)


def lv2_uri(bundle):
    with open(os.path.join(bundle, "manifest.ttl")) as f:
        for line in f:
            if line.startswith("<") and "lv2:Plugin" in f.read(200):
                return line.split(">")[0][1:]
    raise SystemExit("no plug-in URI in the LV2 manifest")


class SessionFile:
    """Edits a saved session the way Ardour's editor would have: Ardour has no headless import."""

    def __init__(self, path, rate):
        self.path, self.rate = path, rate
        self.tree = ET.parse(path)
        self.root = self.tree.getroot()
        self.last_id = 900000

    def new_id(self):
        self.last_id += 1
        return str(self.last_id)

    def ticks(self, samples):
        return samples * TICKS_PER_SECOND // self.rate

    def add_recording(self, track, audio_file, channels, length, advance=0):
        """Puts the file on the track's playlist at 0; `advance` samples of its start are skipped, as when the
        region is moved that much earlier."""
        source_ids = []
        for channel in range(channels):
            source_ids.append(self.new_id())
            ET.SubElement(self.root.find("Sources"), "Source", name=os.path.basename(audio_file), type="audio",
                          flags="", id=source_ids[-1], **{"captured-for": "", "channel": str(channel), "origin": "",
                                                            "gain": "1"})

        def region(parent, start, whole):
            attributes = {"name": track, "muted": "0", "opaque": "1", "locked": "0", "whole-file": "1" if whole else "0",
                          "start": f"a{self.ticks(start)}", "length": f"a{self.ticks(length - start)}@a0",
                          "position": "a0", "id": self.new_id(), "type": "audio", "channels": str(channels),
                          "envelope-active": "0", "fade-in-active": "0", "fade-out-active": "0", "scale-amplitude": "1"}
            for channel, source in enumerate(source_ids):
                attributes[f"source-{channel}"] = source
                attributes[f"master-source-{channel}"] = source
            ET.SubElement(parent, "Region", **attributes)

        region(self.root.find("Regions"), 0, True)
        region(self.playlist(track), advance, False)

    def add_midi_file(self, track, midi_file, quarters):
        """Puts a MIDI file from the session's midifiles folder on the track's playlist at 0, `quarters` long.
        Ardour reads it as its import does: each tick of the file's resolution becomes a quarter's 1/1920
        (rounded down), laid out on the session's tempo map."""
        source_id = self.new_id()
        ET.SubElement(self.root.find("Sources"), "Source", name=os.path.basename(midi_file), type="midi", flags="",
                      id=source_id, **{"captured-for": "", "origin": ""})

        def region(parent, whole):
            ET.SubElement(parent, "Region", name=track, muted="0", opaque="1", locked="0",
                          **{"whole-file": "1" if whole else "0", "start": "b0",
                             "length": f"b{quarters * BEAT_TICKS}@a0", "position": "a0", "id": self.new_id(),
                             "type": "midi", "source-0": source_id, "master-source-0": source_id})

        region(self.root.find("Regions"), True)
        region(self.playlist(track), False)

    def playlist(self, track):
        return next(playlist for playlist in self.root.find("Playlists") if playlist.get("name") == track)

    def set_tempo(self, bpm):
        for tempo in self.root.find("TempoMap").find("Tempos"):
            tempo.set("npm", repr(bpm))
            tempo.set("enpm", repr(bpm))

    def save(self, length):
        ET.SubElement(self.root.find("Locations"), "Location", id=self.new_id(), name="session", start="a0",
                      end=f"a{self.ticks(length)}", flags="IsSessionRange", locked="0", timestamp="0", cue="0")
        self.tree.write(self.path, xml_declaration=True, encoding="UTF-8")


def triggered_notes(csv_path, note):
    notes = []
    with open(csv_path) as f:
        next(f)
        for line in f:
            fields = line.strip().split(",")
            if fields[2] == "TRIGGERED":
                notes.append((int(fields[0]), note, int(fields[3])))
    return notes


def marked_notes(marks):
    # Ardour's denormal protection leaves values near 1e-11 in the channel; a note's mark is at least 1.
    return [(i, int(v) // 128, int(v) % 128) for i, v in enumerate(marks) if v >= 1.0]


class ArdourCrashed(Exception):
    """An Ardour program killed by a signal: its own teardown is known to crash now and then."""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--render", required=True, help="the tamberlo-render program")
    parser.add_argument("--bundle", required=True, help="the built Tamberlo.vst3 or Tamberlo.lv2")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--block", type=int, default=1024, help="the host's block size")
    parser.add_argument("--channels", type=int, default=2, help="the drum track's channels: 1 or 2")
    parser.add_argument("--sidechain-advance", type=int, metavar="SAMPLES",
                        help="wire the demo's snare microphone to the sidechain input from a second track, with "
                             "sidechain rejection on, its recording moved this much earlier")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    options = parser.parse_args()

    started = time.monotonic()
    with ardour_workspace("tamberlo-daw-", options.keep) as (work, ardour):
        kind, uid = ardour.install(os.path.abspath(options.bundle))

        # The drum recording: the demo's kick close-mic, as 32-bit float at the wanted rate and width.
        subprocess.run([os.path.abspath(options.render), "--quiet"], cwd=work, check=True)
        _, _, (kick,) = read_wav(os.path.join(work, "tamberlo-demo", "kick.wav"))
        drum = os.path.join(work, "drum.wav")
        write_float_wav(drum, options.rate, [kick] * options.channels)

        host_settings, bleed = list(HOST_SETTINGS[kind]), None
        if options.sidechain_advance is not None:
            _, _, (snare,) = read_wav(os.path.join(work, "tamberlo-demo", "snare.wav"))
            bleed = os.path.join(work, "bleed.wav")
            write_float_wav(bleed, options.rate, [snare])
            host_settings.append(SIDECHAIN_REJECTION)

        session_dir = os.path.join(work, "session")
        settings = [setting for setting, _ in host_settings]
        built = ardour.lua(ardour.build_script, session_dir, "test", str(options.rate), str(options.channels),
                           kind, uid, *settings, *(["sidechain"] if bleed else []))
        print(next(line for line in built.splitlines() if line.startswith("track inputs")))

        audio_dir = os.path.join(session_dir, "interchange", "session", "audiofiles")
        session = SessionFile(os.path.join(session_dir, "test.ardour"), options.rate)
        shutil.copy(drum, audio_dir)
        session.add_recording("Drum", drum, options.channels, len(kick))
        if bleed is not None:
            shutil.copy(bleed, audio_dir)
            session.add_recording("Bleed", bleed, 1, len(kick), advance=options.sidechain_advance)
        session.save(len(kick))

        export_dir = os.path.join(work, "export")
        os.makedirs(export_dir)
        ardour.lua(ardour.export_script, session_dir, "test", str(options.block), EXPORT_PRESET_ID, export_dir,
                   str(len(kick)))
        exported = os.path.join(export_dir, os.listdir(export_dir)[0])
        daw_time = time.monotonic() - started

        reference_csv, reference_audio = os.path.join(work, "render.csv"), os.path.join(work, "render.wav")
        sets = [argument for _, arguments in host_settings for argument in arguments]
        sets += ["--sidechain", bleed] if bleed else []
        subprocess.run([options.render, drum, *sets, "--block", str(options.block), "--hits", reference_csv,
                        "--audio", reference_audio, "--quiet"], check=True)

        _, _, exported_channels = read_wav(exported)
        _, _, reference_channels = read_wav(reference_audio)
        expected, found = triggered_notes(reference_csv, NOTE), marked_notes(exported_channels[1])
        print(f"{kind}, {options.rate} Hz, block {options.block}, {options.channels}-channel track"
              + (f", sidechain {options.sidechain_advance} samples earlier" if bleed else "") + ": "
              f"{len(found)} notes in Ardour, {len(expected)} from tamberlo-render; Ardour took {daw_time:.1f} s")
        failures = []
        if found != expected:
            failures.append(f"notes differ: Ardour {found[:8]}..., tamberlo-render {expected[:8]}...")
        processed, reference = exported_channels[0], reference_channels[0]
        if len(processed) != len(reference):
            failures.append(f"lengths differ: {len(processed)} against {len(reference)}")
        worst = max((abs(a - b), i) for i, (a, b) in enumerate(zip(processed, reference)))
        print(f"largest audio difference {worst[0]:.3g} at sample {worst[1]}")
        if worst[0] > 1.0e-6:
            failures.append("the processed audio differs")
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0


@contextlib.contextmanager
def ardour_workspace(prefix, keep):
    """A temporary folder holding a home of Ardour's own; kept when asked, to look at the session."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        home = os.path.join(work, "home")
        os.makedirs(home)
        yield work, Ardour(home)
    finally:
        if keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def run_retrying(test):
    """Runs a test's main; one fresh run more when an Ardour program crashed on its own. A second crash, or any
    wrong note or sample, fails the test."""
    try:
        status = test()
    except ArdourCrashed as crash:
        print(f"note: {crash}; running the whole session once more")
        status = test()
    sys.exit(status)


if __name__ == "__main__":
    run_retrying(main)
