"""The default voice is understood: its rhyme test (tests/lib/rhyme.py,
bench/rhyme_test for the whole table) stays well above what a broken voice
scores. Judged at one level only, to keep to well under a minute. The voice
wins 70 % of the pairs, the features but voicing at least 68 % of theirs,
23 words of 65. With its consonants silent: 41 %, place 37 %, 3 words;
consonants shuffled: 52 %, manner 43 %; vowels swapped: 61 %, vowels 43 %.
Voicing is left out of the feature floor: the English judge, which expects
aspirated п т к, hears it near chance (57 %) at this level.

Usage: /usr/bin/python3 tests/intelligibility_test.py SLOGOFON-SAY SOUNDS
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lib'))
import rhyme  # noqa: E402
from report import Report  # noqa: E402

PAIRS_FLOOR = 60.0    # % of all word-rival pairs
FEATURE_FLOOR = 52.0  # % of the pairs of each feature but voicing
FLOORED = [f for f in rhyme.FEATURES if f != 'voicing']
WORDS_FLOOR = 10.0    # % of words heard over all their rivals


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    say, sounds = sys.argv[1:]
    report = Report()
    start = time.monotonic()
    tally = rhyme.score_voice(say, sounds, levels=(-9,))
    won = sum(w for w, _ in tally.pairs.values())
    of = sum(n for _, n in tally.pairs.values())
    detail = ', '.join('%s %.0f %%' % (f, tally.percent(f)) for f in rhyme.FEATURES)
    report.check(100.0 * won / of >= PAIRS_FLOOR, 'the voice wins at least %.0f %% of the rhyme pairs' % PAIRS_FLOOR,
                 '%.1f %%: %s' % (100.0 * won / of, detail))
    report.check(min(tally.percent(f) for f in FLOORED) >= FEATURE_FLOOR,
                 'no feature but voicing is heard in fewer than %.0f %% of its pairs' % FEATURE_FLOOR, detail)
    report.check(tally.word_percent() >= WORDS_FLOOR,
                 'at least %.0f %% of the words are heard over all their rivals' % WORDS_FLOOR,
                 '%d of %d; missed: %s' % (tally.words, tally.count, ' '.join(tally.misses)))
    return report.finish('(%.0f s)' % (time.monotonic() - start))


if __name__ == '__main__':
    sys.exit(main())
