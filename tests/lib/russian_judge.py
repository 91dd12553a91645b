"""The rhyme test's Russian judge: whisper, a recogniser trained on Russian
among many languages, in forced choice.

Each alternative (the test word and its rivals, tests/lib/rhyme.py, written
in Cyrillic) is scored by the decoder's log-likelihood of that text as the
Russian transcript of the audio. A recogniser is a language model too and
prefers common words, so each alternative's score on neutral audio (two
kinds of faint noise, no speech) is subtracted: what is left is what the
audio adds.

whisper runs in a Python environment of the judge's own, made on first use
in a folder the caller names (torch and transformers from PyPI), by
tests/lib/whisper_scores.py. The model is loaded by name from the Hugging
Face hub (HF_HUB_* and HF_HOME are passed on as they are).
"""
import array
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

import rhyme

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = 'openai/whisper-base'
# Pinned, so that the same run gives the same table on every machine.
REQUIREMENTS = ('torch==2.16.0', 'transformers==5.27.1')
RATE = 16000
LEVEL = -9          # dBFS of the peak the audio is brought to
NEUTRAL_SEEDS = (1, 2)
HELD_OUT_SEED = 3   # neutral audio the prior was not taken from


def environment(folder):
    """The Python of the judge's environment in `folder`, made there if it
    is not yet (or was made for other requirements)."""
    python = os.path.join(folder, 'bin', 'python')
    stamp = os.path.join(folder, 'requirements')
    wanted = '\n'.join(REQUIREMENTS) + '\n'
    if os.access(python, os.X_OK) and os.path.isfile(stamp):
        with open(stamp, encoding='utf-8') as f:
            if f.read() == wanted:
                return python
    subprocess.run(['/usr/bin/python3', '-m', 'venv', '--clear', folder], check=True)
    subprocess.run([python, '-m', 'pip', 'install', '--quiet', *REQUIREMENTS], check=True)
    with open(stamp, 'w', encoding='utf-8') as f:
        f.write(wanted)
    return python


def spoken(text):
    """An alternative as whisper writes a word said alone: capital, full stop."""
    return ' ' + text[:1].upper() + text[1:] + '.'


def alternatives(word, rivals):
    return [spoken(word)] + [spoken(rhyme.cyrillic(r)) for _, _, r in rivals]


def raw(path):
    """The judge's 16 kHz 16-bit samples of an audio file, one level."""
    return rhyme.to_judge(path, (LEVEL,))[0]


def reversed_audio(samples):
    a = array.array('h', samples)
    a.reverse()
    return a.tobytes()


def shuffled_audio(samples, seed, piece=0.030):
    """The audio in pieces of 30 ms, in another order: its sounds, none of its words."""
    n = int(piece * RATE) * 2
    pieces = [samples[k:k + n] for k in range(0, len(samples), n)]
    random.Random(seed).shuffle(pieces)
    return b''.join(pieces)


def neutral_audio(seed, seconds=0.7):
    """Faint noise, as quiet as the pauses around a word: every other seed
    white, the others brown (most of it low), so that the prior is taken over
    more than one kind of no speech."""
    r = random.Random(seed)
    a = array.array('h')
    level = 0.0
    for _ in range(int(seconds * RATE)):
        if seed % 2:
            a.append(int(r.gauss(0, 30)))
        else:
            level = 0.98 * level + r.gauss(0, 30)
            a.append(int(level))
    return a.tobytes()


class Judge:
    """Forced choice by whisper, the prior cancelled."""

    def __init__(self, folder, model=MODEL):
        self.python = environment(folder)
        self.model = model

    def raw_scores(self, items):
        """[[log-likelihood of each text]] of [(samples, texts)], in one run of the model."""
        with tempfile.TemporaryDirectory(prefix='russian-judge.') as work:
            request = {'model': self.model, 'language': 'ru', 'items': []}
            files = {}
            for samples, texts in items:
                if samples not in files:
                    files[samples] = os.path.join(work, 'a%05d.raw' % len(files))
                    with open(files[samples], 'wb') as f:
                        f.write(samples)
                request['items'].append({'audio': files[samples], 'texts': texts})
            out = subprocess.run([self.python, os.path.join(HERE, 'whisper_scores.py')],
                                 input=json.dumps(request), capture_output=True, text=True)
            if out.returncode != 0:
                sys.stderr.write(out.stderr)
                raise RuntimeError('whisper_scores.py failed (exit %d)' % out.returncode)
            return json.loads(out.stdout)

    def tallies(self, rows):
        """{name: (Tally, Tally)} of {name: {word: samples}}, every row judged
        in one run of the model: first with each alternative's mean score on
        the neutral audio subtracted, then with the prior kept."""
        items = []
        for audio in rows.values():
            for word, _, rivals in rhyme.WORDS:
                items.append((audio[word], alternatives(word, rivals)))
        neutral = [neutral_audio(seed) for seed in NEUTRAL_SEEDS]
        for samples in neutral:
            for word, _, rivals in rhyme.WORDS:
                items.append((samples, alternatives(word, rivals)))
        scores = self.raw_scores(items)
        n = len(rhyme.WORDS)
        prior = [[statistics.mean(s) for s in zip(*(scores[(len(rows) + k) * n + w] for k in range(len(neutral))))]
                 for w in range(n)]
        out = {}
        for r, name in enumerate(rows):
            cancelled, kept = rhyme.Tally(), rhyme.Tally()
            for w, (word, _, rivals) in enumerate(rhyme.WORDS):
                s = scores[r * n + w]
                cancelled.add(word, rhyme.decided(word, rivals, [a - b for a, b in zip(s, prior[w])]))
                kept.add(word, rhyme.decided(word, rivals, s))
            out[name] = (cancelled, kept)
        return out


def rendered(paths):
    """{word: samples} of {word: audio file}."""
    return {word: raw(path) for word, path in paths.items()}
