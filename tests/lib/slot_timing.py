"""A recorded voice against the default one in the same sentence
(record_whole_set): the same word onsets, no holes of its own inside a word,
and each consonant before a vowel placed at the end of its slot, running up
to the slot's end, where the vowel's own recording starts.

Usage: slot_timing.py RECORDED_WAV DEFAULT_WAV VOICE_SOUNDS DEFAULT_SOUNDS CODES
(CODES as slogofon-say --codes prints them; code k starts k ticks in)
"""
import os
import sys

from sound_files import db, frame_rms, load
from tick import TICK_MS

FRAME_MS = 5
SLOT_FRAMES = TICK_MS // FRAME_MS
QUIET = 10 ** (-40 / 20)
VOWELS = set('аоуиыэеяёю')


def envelope(path):
    rate, x = load(path)
    return frame_rms(x, rate, FRAME_MS)


def word_onsets(path, codes):
    """Where each word's sound starts, in ms: within its first code's slot, or None."""
    env = envelope(path)
    onsets, k = [], 0
    for word in codes.split('-'):
        if word:
            frames = range(k * SLOT_FRAMES, min(len(env), (k + 1) * SLOT_FRAMES))
            onsets.append(next((FRAME_MS * i for i in frames if env[i] > QUIET), None))
        k += len(word) + 1
    return onsets


def longest_gap_in_words(path, codes):
    """Longest quiet stretch (ms) inside a word, from its onset to its last slot's end."""
    env = envelope(path)
    longest, k = 0, 0
    for word in codes.split('-'):
        run = 0
        started = False
        for i in range(k * SLOT_FRAMES, min(len(env), (k + len(word)) * SLOT_FRAMES)):
            if env[i] > QUIET:
                started, run = True, 0
            elif started:
                run += 1
                longest = max(longest, FRAME_MS * run)
        k += len(word) + 1
    return longest


def consonant_faults(code, folder):
    """What is wrong with a consonant's recording that a vowel follows."""
    rate, x = load(os.path.join(folder, code + '.wav'))
    env = frame_rms(x, rate, FRAME_MS)
    ms = 1000 * len(x) / rate
    at_joint = max(env[SLOT_FRAMES - 3:SLOT_FRAMES]) if len(env) >= SLOT_FRAMES else 0
    lead = next((FRAME_MS * i for i, e in enumerate(env) if e > 10 ** (-45 / 20)), ms)
    print('%s in %s: %.1f ms, sound from %d ms, %.1f dBFS just before the slot\'s end'
          % (code, os.path.basename(os.path.dirname(folder)), ms, lead, db(max(at_joint, 1 / 32768))))
    faults = []
    if not 299.5 <= ms <= 330:
        faults.append('%s.wav in %s is %.1f ms: not one slot and a cross-fade' % (code, folder, ms))
    if at_joint < QUIET:
        faults.append('%s.wav in %s falls silent before the end of its slot' % (code, folder))
    if lead < 30:
        faults.append('%s.wav in %s starts at the start of its slot' % (code, folder))
    return faults


def main(recorded, default, voice, defaults, codes):
    faults = []
    mine, theirs = word_onsets(recorded, codes), word_onsets(default, codes)
    print('word onsets, recorded voice:', mine)
    print('word onsets, default voice: ', theirs)
    if None in mine or None in theirs:
        faults.append('a word is not heard in its first slot')
    elif any(abs(a - b) > 150 for a, b in zip(mine, theirs)):
        faults.append('the words start at other times than with the default set')
    # A stop's closure is a silence in both voices; the recorded one may not add holes of its own.
    gaps = {name: longest_gap_in_words(path, codes) for name, path in (('recorded', recorded), ('default', default))}
    print('longest silence inside a word: recorded voice %(recorded)d ms, default voice %(default)d ms' % gaps)
    if gaps['recorded'] > max(gaps['default'], 60) + 50:
        faults.append('a recorded word has a hole of %d ms between its sounds' % gaps['recorded'])

    # Past a consonant's slot only the cross-fade into the vowel.
    checked = set()
    for code, after in zip(codes, codes[1:]):
        if code in VOWELS or after not in VOWELS or code in '-йъь' or code in checked:
            continue
        checked.add(code)
        for folder in (voice, defaults):
            faults += consonant_faults(code, folder)
    for fault in faults:
        print('FAULT', fault)
    return 1 if faults else 0


if __name__ == '__main__':
    if len(sys.argv) != 6:
        sys.exit('usage: slot_timing.py RECORDED_WAV DEFAULT_WAV VOICE_SOUNDS DEFAULT_SOUNDS CODES')
    sys.exit(main(*sys.argv[1:]))
