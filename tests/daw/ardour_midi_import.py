#!/usr/bin/env python3
"""Imports tamberlo-render's MIDI file into headless Ardour and checks where Ardour plays each note.

tamberlo-render runs in Precise mode over kick hits struck between whole milliseconds and writes its notes (by
default one tick per sample) and its CSV. Ardour builds a session at the recording's rate with the file's tempo
(as its import does with "Use MIDI Tempo Map"), the file as a region on a MIDI track, and exports: one mark per
note-on, on the sample Ardour plays it.

Ardour cannot play every note on its sample: it keeps musical time in 1920ths of a quarter (12.5 samples at
48 kHz and 120 bpm) and reads a file's finer ticks rounded down to them, as its import does. So each note must be
exactly where that grid puts the sample the CSV reports. The hits fall at every distance from a grid line,
so a note one sample off in the file moves at least one of them.
"""
import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import time
from fractions import Fraction

from ardour_roundtrip import (BEAT_TICKS, EXPORT_PRESET_ID, NOTE, SessionFile, ardour_workspace, marked_notes,
                              read_wav, run_retrying, triggered_notes, write_float_wav)

DEMO_FIRST_KICK = 12000  # the sample where the demo's kick recording first sounds
FIXTURE_HITS = 24


def midi_timing(path):
    """(ticks per quarter, microseconds per quarter) of a Standard MIDI File: its division and first tempo."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"MThd", path
    division = struct.unpack_from(">H", data, 12)[0]
    tempo = data.find(b"\xff\x51\x03")
    return division, int.from_bytes(data[tempo + 3:tempo + 6], "big") if tempo >= 0 else 500000


def write_fixture(demo_kick, path, rate):
    """The demo's first kick, a one-shot starting on its first sample, struck at four levels every 0.2 s and 7
    samples, so the hits fall at every distance from Ardour's grid. Returns the length in samples."""
    _, _, (kick,) = read_wav(demo_kick)
    shot = kick[DEMO_FIRST_KICK:DEMO_FIRST_KICK + 9000]
    fade = 1000
    for i in range(fade):
        shot[len(shot) - fade + i] *= 1.0 - i / fade
    spacing = rate // 5 + 7
    length = FIXTURE_HITS * spacing + rate // 2
    signal = array.array("f", bytes(4 * length))
    for hit in range(FIXTURE_HITS):
        start, gain = rate // 10 + hit * spacing, (1.0, 0.55, 0.8, 0.35)[hit % 4]
        for i, value in enumerate(shot):
            signal[start + i] = value * gain
    write_float_wav(path, rate, [signal])
    return length


def ardour_position(sample, rate, ticks_per_quarter, micros_per_quarter):
    """Where Ardour plays a note that tamberlo-render put on `sample`: the file holds the nearest tick; Ardour keeps
    musical time in 1920ths of a quarter, rounds the file's tick down to one and that down to a sample."""
    samples_per_quarter = Fraction(micros_per_quarter * rate, 1000000)
    file_tick = math.floor(sample * ticks_per_quarter / samples_per_quarter + Fraction(1, 2))
    beat_ticks = file_tick * BEAT_TICKS // ticks_per_quarter
    return math.floor(beat_ticks * samples_per_quarter / BEAT_TICKS)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--render", required=True, help="the tamberlo-render program")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--bpm", type=float, help="passed on to tamberlo-render")
    parser.add_argument("--ppq", type=int, help="passed on to tamberlo-render")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    options = parser.parse_args()

    started = time.monotonic()
    with ardour_workspace("tamberlo-daw-midi-", options.keep) as (work, ardour):

        subprocess.run([os.path.abspath(options.render), "--quiet"], cwd=work, check=True)
        drum, notes, csv = (os.path.join(work, name) for name in ("drum.wav", "notes.mid", "hits.csv"))
        length = write_fixture(os.path.join(work, "tamberlo-demo", "kick.wav"), drum, options.rate)
        timing = [argument for name, value in (("--bpm", options.bpm), ("--ppq", options.ppq)) if value
                  for argument in (name, f"{value:g}")]
        subprocess.run([options.render, drum, "--set", "detectMode=1", "--set", f"note={NOTE}", *timing,
                        "--midi", notes, "--hits", csv, "--quiet"], check=True)
        ticks_per_quarter, micros_per_quarter = midi_timing(notes)
        bpm = 60.0e6 / micros_per_quarter

        session_dir = os.path.join(work, "session")
        ardour.lua(os.path.join(os.path.dirname(os.path.abspath(__file__)), "build_midi_session.lua"),
                   session_dir, "test", str(options.rate))
        shutil.copy(notes, os.path.join(session_dir, "interchange", "session", "midifiles"))
        session = SessionFile(os.path.join(session_dir, "test.ardour"), options.rate)
        session.add_midi_file("Notes", notes, int(length / options.rate * bpm / 60.0) + 1)
        session.set_tempo(bpm)  # as importing with the file's tempo map
        session.save(length)

        export_dir = os.path.join(work, "export")
        os.makedirs(export_dir)
        ardour.lua(ardour.export_script, session_dir, "test", "1024", EXPORT_PRESET_ID, export_dir, str(length))
        _, _, exported = read_wav(os.path.join(export_dir, os.listdir(export_dir)[0]))

        expected, found = triggered_notes(csv, NOTE), marked_notes(exported[1])
        placed = [(ardour_position(position, options.rate, ticks_per_quarter, micros_per_quarter), note, velocity)
                  for position, note, velocity in expected]
        early = max((e[0] - f[0] for f, e in zip(found, expected)), default=0)
        print(f"{options.rate} Hz, {bpm:g} bpm, {ticks_per_quarter} ticks per quarter: {len(found)} notes in Ardour, "
              f"{len(expected)} from tamberlo-render, {sum(f == e for f, e in zip(found, expected))} on their sample, "
              f"the others up to {early} samples ({early / options.rate * 1000:.3f} ms) early; "
              f"Ardour took {time.monotonic() - started:.1f} s")
        if found != placed:
            print(f"FAIL: Ardour plays {found[:8]}..., tamberlo-render's notes on Ardour's grid are {placed[:8]}...")
            return 1
        return 0


if __name__ == "__main__":
    run_retrying(main)
