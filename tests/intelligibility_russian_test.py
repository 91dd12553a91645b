"""The default voice is understood by the Russian judge: its rhyme test
(tests/lib/rhyme.py) judged by whisper in forced choice, the prior
cancelled (tests/lib/russian_judge.py; bench/rhyme_test for the whole
table), stays well above what a broken voice scores. Measured with
openai/whisper-base: the voice wins 68.8 % of the pairs, every feature but
the vowel at least 61.5 %, the vowel 50.0 %, 22 words of 65 (festival's
whole words: 80.4 %, 30). With its consonants silent: 48.5 %, voicing 40.9 %,
11 words; consonants shuffled: 51.5 %, place 44.4 %, 11 words; vowels
swapped: 66.2 %, the vowel 33.3 %, 17 words.

The first run makes the judge's Python environment in ENV-FOLDER (torch and
transformers from PyPI) and downloads the model from the Hugging Face hub.

Usage: /usr/bin/python3 tests/intelligibility_russian_test.py SLOGOFON-SAY SOUNDS ENV-FOLDER
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
import rhyme  # noqa: E402
import russian_judge  # noqa: E402
from report import Report  # noqa: E402

PAIRS_FLOOR = 60.0    # % of all word-rival pairs
FEATURE_FLOOR = 52.0  # % of the pairs of each feature but the vowel
VOWEL_FLOOR = 40.0    # ... of the vowel's, where festival's own words reach 69 %
WORDS_FLOOR = 16      # words heard over all their rivals, of 65


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    say, sounds, env = sys.argv[1:]
    report = Report()
    start = time.monotonic()
    judge = russian_judge.Judge(env)
    installed = time.monotonic() - start
    with tempfile.TemporaryDirectory(prefix='rhyme-ru.') as folder:
        audio = russian_judge.rendered(rhyme.render_voice(say, sounds, folder))
    tally = judge.tallies({'voice': audio})['voice'][0]
    detail = ', '.join('%s %.0f %%' % (f, tally.percent(f)) for f in rhyme.FEATURES)
    report.check(tally.all_percent() >= PAIRS_FLOOR,
                 'the voice wins at least %.0f %% of the rhyme pairs' % PAIRS_FLOOR,
                 '%.1f %%: %s' % (tally.all_percent(), detail))
    report.check(min(tally.percent(f) for f in rhyme.FEATURES if f != 'vowel') >= FEATURE_FLOOR,
                 'no feature but the vowel is heard in fewer than %.0f %% of its pairs' % FEATURE_FLOOR, detail)
    report.check(tally.percent('vowel') >= VOWEL_FLOOR,
                 'the vowel is heard in at least %.0f %% of its pairs' % VOWEL_FLOOR, detail)
    report.check(tally.words >= WORDS_FLOOR,
                 'at least %d words are heard over all their rivals' % WORDS_FLOOR,
                 '%d of %d; missed: %s' % (tally.words, tally.count,
                                           ' '.join('%s>%s' % (w, rhyme.cyrillic(h)) for w, h in tally.lost)))
    return report.finish('(environment %.0f s, judging %.0f s)' % (installed, time.monotonic() - start - installed))


if __name__ == '__main__':
    sys.exit(main())
