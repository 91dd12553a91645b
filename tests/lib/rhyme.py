"""A rhyme test of Russian words, judged by a recogniser nobody here trained.

Each test word stands with rivals that differ from it in one feature
(voicing, place, manner, softness, or the vowel), at the start or at the end
of the word. pocketsphinx's English acoustic model aligns the audio of the
word against each alternative alone, a one-word grammar each, and the best
acoustic score is what was heard. The Russian phones are written as festvox-ru
writes them (stressed vowels doubled), so that festival can say the test
word from the same phones, and mapped to the nearest English phones for the
judge.

Needs python3-pocketsphinx and pocketsphinx-en-us (Debian's python3, not
another one on the path), sox, festival with festvox-ru and espeak-ng.
"""
import os
import subprocess
import tempfile

MODEL = '/usr/share/pocketsphinx/model/en-us/en-us'
FEATURES = ('voicing', 'place', 'manner', 'softness', 'vowel')
LEVELS = (-3, -9, -15)

# word, its phones, then each rival: feature, where it differs ('start',
# 'end', '' for the vowel), its phones. Final voiced obstruents are left out:
# Russian devoices them, and the codes of a word do not.
WORDS = [
    ('кот', 'k oo t', [('voicing', 'start', 'g oo t'), ('place', 'start', 'p oo t'),
                       ('manner', 'start', 'h oo t'), ('vowel', '', 'k aa t')]),
    ('дом', 'd oo m', [('voicing', 'start', 't oo m'), ('place', 'start', 'b oo m'),
                       ('manner', 'start', 'n oo m'), ('place', 'end', 'd oo n')]),
    ('дым', 'd yy m', [('voicing', 'start', 't yy m'), ('place', 'start', 'b yy m'),
                       ('vowel', '', 'd oo m'), ('place', 'end', 'd yy n')]),
    ('бал', 'b aa l', [('voicing', 'start', 'p aa l'), ('place', 'start', 'd aa l'),
                       ('vowel', '', 'b oo l'), ('softness', 'end', 'b aa ll')]),
    ('пар', 'p aa r', [('voicing', 'start', 'b aa r'), ('place', 'start', 't aa r'),
                       ('manner', 'start', 'f aa r'), ('vowel', '', 'p oo r')]),
    ('пил', 'pp ii l', [('voicing', 'start', 'bb ii l'), ('place', 'start', 'tt ii l'),
                        ('softness', 'start', 'p yy l'), ('softness', 'end', 'pp ii ll')]),
    ('сон', 's oo n', [('voicing', 'start', 'z oo n'), ('manner', 'start', 't oo n'),
                       ('place', 'end', 's oo m'), ('vowel', '', 's aa n')]),
    ('сук', 's uu k', [('voicing', 'start', 'z uu k'), ('place', 'start', 'sh uu k'),
                       ('vowel', '', 's aa k'), ('place', 'end', 's uu p')]),
    ('зал', 'z aa l', [('voicing', 'start', 's aa l'), ('place', 'start', 'zh aa l'),
                       ('manner', 'start', 'd aa l'), ('softness', 'start', 'zz aa l')]),
    ('шар', 'sh aa r', [('voicing', 'start', 'zh aa r'), ('place', 'start', 's aa r'),
                        ('manner', 'start', 'ch aa r'), ('vowel', '', 'sh oo r')]),
    ('жар', 'zh aa r', [('voicing', 'start', 'sh aa r'), ('place', 'start', 'z aa r'),
                        ('vowel', '', 'zh uu r'), ('manner', 'end', 'zh aa n')]),
    ('вал', 'v aa l', [('voicing', 'start', 'f aa l'), ('place', 'start', 'z aa l'),
                       ('manner', 'start', 'b aa l'), ('softness', 'start', 'vv aa l')]),
    ('фон', 'f oo n', [('voicing', 'start', 'v oo n'), ('place', 'start', 's oo n'),
                       ('manner', 'start', 'p oo n'), ('place', 'end', 'f oo m')]),
    ('мак', 'm aa k', [('place', 'start', 'n aa k'), ('manner', 'start', 'b aa k'),
                       ('softness', 'start', 'mm aa k'), ('place', 'end', 'm aa t')]),
    ('нос', 'n oo s', [('place', 'start', 'm oo s'), ('manner', 'start', 'd oo s'),
                       ('softness', 'start', 'nn oo s'), ('vowel', '', 'n aa s')]),
    ('мыл', 'm yy l', [('place', 'start', 'n yy l'), ('manner', 'start', 'b yy l'),
                       ('softness', 'start', 'mm ii l'), ('vowel', '', 'm aa l')]),
    ('лук', 'l uu k', [('manner', 'start', 'r uu k'), ('softness', 'start', 'll uu k'),
                       ('vowel', '', 'l aa k'), ('place', 'end', 'l uu p')]),
    ('рак', 'r aa k', [('manner', 'start', 'l aa k'), ('softness', 'start', 'rr aa k'),
                       ('vowel', '', 'r oo k'), ('place', 'end', 'r aa t')]),
    ('ток', 't oo k', [('voicing', 'start', 'd oo k'), ('place', 'start', 'p oo k'),
                       ('manner', 'start', 's oo k'), ('softness', 'start', 'tt oo k')]),
    ('том', 't oo m', [('voicing', 'start', 'd oo m'), ('place', 'start', 'k oo m'),
                       ('manner', 'start', 's oo m'), ('place', 'end', 't oo n')]),
    ('тук', 't uu k', [('voicing', 'start', 'd uu k'), ('place', 'start', 'p uu k'),
                       ('softness', 'start', 'tt uu k'), ('vowel', '', 't aa k')]),
    ('гол', 'g oo l', [('voicing', 'start', 'k oo l'), ('place', 'start', 'd oo l'),
                       ('manner', 'start', 'h oo l'), ('softness', 'end', 'g oo ll')]),
    ('гул', 'g uu l', [('voicing', 'start', 'k uu l'), ('place', 'start', 'b uu l'),
                       ('vowel', '', 'g aa l'), ('softness', 'end', 'g uu ll')]),
    ('бок', 'b oo k', [('voicing', 'start', 'p oo k'), ('place', 'start', 'd oo k'),
                       ('manner', 'start', 'm oo k'), ('vowel', '', 'b aa k')]),
    ('бит', 'bb ii t', [('voicing', 'start', 'pp ii t'), ('manner', 'start', 'mm ii t'),
                        ('softness', 'start', 'b yy t'), ('place', 'end', 'bb ii k')]),
    ('быт', 'b yy t', [('voicing', 'start', 'p yy t'), ('place', 'start', 'd yy t'),
                       ('softness', 'start', 'bb ii t'), ('place', 'end', 'b yy k')]),
    ('вес', 'vv ee s', [('voicing', 'start', 'ff ee s'), ('manner', 'start', 'mm ee s'),
                        ('softness', 'end', 'vv ee ss'), ('place', 'end', 'vv ee sh')]),
    ('лес', 'll ee s', [('manner', 'start', 'rr ee s'), ('vowel', '', 'll ii s'),
                        ('softness', 'end', 'll ee ss'), ('manner', 'end', 'll ee t')]),
    ('мел', 'mm ee l', [('place', 'start', 'nn ee l'), ('manner', 'start', 'bb ee l'),
                        ('vowel', '', 'mm ii l'), ('softness', 'end', 'mm ee ll')]),
    ('день', 'dd ee nn', [('voicing', 'start', 'tt ee nn'), ('place', 'start', 'bb ee nn'),
                          ('manner', 'start', 'nn ee nn'), ('softness', 'end', 'dd ee n')]),
    ('пень', 'pp ee nn', [('voicing', 'start', 'bb ee nn'), ('place', 'start', 'tt ee nn'),
                          ('manner', 'start', 'ff ee nn'), ('softness', 'end', 'pp ee n')]),
    ('конь', 'k oo nn', [('voicing', 'start', 'g oo nn'), ('place', 'start', 't oo nn'),
                         ('vowel', '', 'k aa nn'), ('softness', 'end', 'k oo n')]),
    ('мать', 'm aa tt', [('place', 'start', 'n aa tt'), ('manner', 'start', 'b aa tt'),
                         ('vowel', '', 'm oo tt'), ('softness', 'end', 'm aa t')]),
    ('брат', 'b r aa t', [('voicing', 'start', 'p r aa t'), ('place', 'start', 'd r aa t'),
                          ('vowel', '', 'b r oo t'), ('softness', 'end', 'b r aa tt')]),
    ('суп', 's uu p', [('voicing', 'start', 'z uu p'), ('place', 'start', 'sh uu p'),
                       ('place', 'end', 's uu t'), ('manner', 'end', 's uu m')]),
    ('сыр', 's yy r', [('voicing', 'start', 'z yy r'), ('manner', 'start', 't yy r'),
                       ('softness', 'start', 'ss ii r'), ('vowel', '', 's aa r')]),
    ('сам', 's aa m', [('voicing', 'start', 'z aa m'), ('place', 'start', 'sh aa m'),
                       ('vowel', '', 's oo m'), ('place', 'end', 's aa n')]),
    ('чай', 'ch aa j', [('place', 'start', 'c aa j'), ('manner', 'start', 'tt aa j'),
                        ('vowel', '', 'ch oo j'), ('manner', 'end', 'ch aa l')]),
    ('щит', 'sch ii t', [('manner', 'start', 'ch ii t'), ('place', 'start', 'ss ii t'),
                         ('vowel', '', 'sch ee t'), ('place', 'end', 'sch ii p')]),
    ('цех', 'c ee h', [('place', 'start', 'ch ee h'), ('manner', 'start', 's ee h'),
                       ('manner', 'end', 'c ee k'), ('vowel', '', 'c aa h')]),
    ('хор', 'h oo r', [('place', 'start', 'sh oo r'), ('manner', 'start', 'k oo r'),
                       ('vowel', '', 'h aa r'), ('manner', 'end', 'h oo l')]),
    ('рис', 'rr ii s', [('manner', 'start', 'll ii s'), ('softness', 'start', 'r yy s'),
                        ('vowel', '', 'rr ee s'), ('place', 'end', 'rr ii sh')]),
    ('мир', 'mm ii r', [('place', 'start', 'nn ii r'), ('manner', 'start', 'bb ii r'),
                        ('softness', 'start', 'm yy r'), ('manner', 'end', 'mm ii l')]),
    ('тир', 'tt ii r', [('voicing', 'start', 'dd ii r'), ('place', 'start', 'pp ii r'),
                        ('softness', 'start', 't yy r'), ('manner', 'start', 'ss ii r')]),
    ('вон', 'v oo n', [('voicing', 'start', 'f oo n'), ('manner', 'start', 'b oo n'),
                       ('softness', 'start', 'vv oo n'), ('place', 'start', 'z oo n')]),
    ('зол', 'z oo l', [('voicing', 'start', 's oo l'), ('place', 'start', 'zh oo l'),
                       ('manner', 'start', 'd oo l'), ('softness', 'start', 'zz oo l')]),
    ('гам', 'g aa m', [('voicing', 'start', 'k aa m'), ('place', 'start', 'd aa m'),
                       ('vowel', '', 'g oo m'), ('place', 'end', 'g aa n')]),
    ('дар', 'd aa r', [('voicing', 'start', 't aa r'), ('place', 'start', 'b aa r'),
                       ('manner', 'start', 'n aa r'), ('vowel', '', 'd uu r')]),
    ('пот', 'p oo t', [('voicing', 'start', 'b oo t'), ('place', 'start', 't oo t'),
                       ('manner', 'start', 'f oo t'), ('place', 'end', 'p oo k')]),
    ('кит', 'kk ii t', [('voicing', 'start', 'gg ii t'), ('place', 'start', 'tt ii t'),
                        ('manner', 'start', 'hh ii t'), ('place', 'end', 'kk ii p')]),
    ('кум', 'k uu m', [('voicing', 'start', 'g uu m'), ('place', 'start', 't uu m'),
                       ('vowel', '', 'k aa m'), ('place', 'end', 'k uu n')]),
    ('сом', 's oo m', [('voicing', 'start', 'z oo m'), ('place', 'start', 'sh oo m'),
                       ('manner', 'start', 't oo m'), ('place', 'end', 's oo n')]),
    ('мох', 'm oo h', [('place', 'start', 'n oo h'), ('manner', 'start', 'b oo h'),
                       ('manner', 'end', 'm oo k'), ('vowel', '', 'm aa h')]),
    ('пух', 'p uu h', [('voicing', 'start', 'b uu h'), ('place', 'start', 't uu h'),
                       ('manner', 'end', 'p uu k'), ('vowel', '', 'p aa h')]),
    ('тын', 't yy n', [('voicing', 'start', 'd yy n'), ('place', 'start', 'p yy n'),
                       ('softness', 'start', 'tt ii n'), ('place', 'end', 't yy m')]),
    ('лом', 'l oo m', [('manner', 'start', 'r oo m'), ('softness', 'start', 'll oo m'),
                       ('vowel', '', 'l aa m'), ('place', 'end', 'l oo n')]),
    ('ком', 'k oo m', [('voicing', 'start', 'g oo m'), ('place', 'start', 't oo m'),
                       ('vowel', '', 'k uu m'), ('place', 'end', 'k oo n')]),
    ('нет', 'nn ee t', [('place', 'start', 'mm ee t'), ('manner', 'start', 'dd ee t'),
                        ('vowel', '', 'nn ii t'), ('place', 'end', 'nn ee k')]),
    ('рот', 'r oo t', [('manner', 'start', 'l oo t'), ('softness', 'start', 'rr oo t'),
                       ('vowel', '', 'r aa t'), ('place', 'end', 'r oo k')]),
    ('бас', 'b aa s', [('voicing', 'start', 'p aa s'), ('place', 'start', 'd aa s'),
                       ('vowel', '', 'b oo s'), ('place', 'end', 'b aa sh')]),
    ('мял', 'mm aa l', [('place', 'start', 'nn aa l'), ('softness', 'start', 'm aa l'),
                        ('vowel', '', 'mm oo l'), ('softness', 'end', 'mm aa ll')]),
    ('люк', 'll uu k', [('manner', 'start', 'rr uu k'), ('softness', 'start', 'l uu k'),
                        ('vowel', '', 'll aa k'), ('place', 'end', 'll uu t')]),
    ('нёс', 'nn oo s', [('place', 'start', 'mm oo s'), ('softness', 'start', 'n oo s'),
                        ('vowel', '', 'nn aa s'), ('manner', 'end', 'nn oo t')]),
    ('тюк', 'tt uu k', [('voicing', 'start', 'dd uu k'), ('softness', 'start', 't uu k'),
                        ('vowel', '', 'tt oo k'), ('place', 'end', 'tt uu p')]),
    ('сэр', 's ee r', [('voicing', 'start', 'z ee r'), ('vowel', '', 's aa r'),
                       ('softness', 'start', 'ss ee r'), ('manner', 'end', 's ee l')]),
]

# The nearest English phone of each of festvox-ru's; a soft consonant is
# its hard one followed by the glide, which и and е carry already.
VOWELS = {'a': 'AA|AH', 'aa': 'AA|AH', 'o': 'AO|OW', 'oo': 'AO|OW', 'u': 'UW|UH', 'uu': 'UW|UH',
          'i': 'IY', 'ii': 'IY', 'y': 'IH', 'yy': 'IH', 'e': 'EH|EY', 'ee': 'EH|EY',
          'ae': 'AH', 'ay': 'AH', 'ur': 'AH'}
HARD = {'b': 'B', 'v': 'V', 'g': 'G', 'd': 'D', 'zh': 'ZH', 'z': 'Z', 'k': 'K',
        'l': 'L', 'm': 'M', 'n': 'N', 'p': 'P', 'r': 'R', 's': 'S', 't': 'T',
        'f': 'F', 'h': 'HH', 'c': 'T S', 'sh': 'SH', 'ch': 'CH', 'sch': 'SH SH', 'j': 'Y'}


def english(phones):
    """The English phones of festvox-ru's, as the judge's dictionary writes them:
    each way of saying them, as a vowel may be either of two English ones."""
    out = []
    ps = phones.split()
    for k, p in enumerate(ps):
        if p in VOWELS:
            out.append(VOWELS[p])
        elif p in HARD:
            out.append(HARD[p])
        elif p[:-1] in HARD and p[-1] == p[-2]:
            out.append(HARD[p[:-1]])
            following = ps[k + 1] if k + 1 < len(ps) else ''
            if following not in ('i', 'ii'):
                out.append('Y')
        else:
            raise ValueError('no English phone for %r' % p)
    ways = ['']
    for p in out:
        ways = [(w + ' ' + q).strip() for w in ways for q in p.split('|')]
    return tuple(ways)


# How each alternative is written in Russian, for a judge that reads
# Cyrillic: festvox-ru's consonant phones, a doubled one being soft.
LETTERS = {'b': 'б', 'v': 'в', 'g': 'г', 'd': 'д', 'zh': 'ж', 'z': 'з', 'k': 'к', 'l': 'л', 'm': 'м',
           'n': 'н', 'p': 'п', 'r': 'р', 's': 'с', 't': 'т', 'f': 'ф', 'h': 'х', 'c': 'ц', 'sh': 'ш',
           'ch': 'ч', 'sch': 'щ', 'j': 'й'}
# The vowel letter after a hard consonant, after a soft one.
VOWEL_LETTERS = {'a': 'ая', 'aa': 'ая', 'o': 'оё', 'oo': 'оё', 'u': 'ую', 'uu': 'ую', 'i': 'ыи', 'ii': 'ыи',
                 'y': 'ыи', 'yy': 'ыи', 'e': 'эе', 'ee': 'эе'}
# Always soft (ч щ й), or hard but written with е and и (ж ш ц).
SOFT_ALWAYS = {'ch', 'sch', 'j'}
WRITTEN_SOFT = {'zh', 'sh', 'c'}


def cyrillic(phones):
    """The spelling of festvox-ru's phones: 'pp ii ll' -> 'пиль'."""
    out = []
    ps = phones.split()
    for k, p in enumerate(ps):
        if p in VOWEL_LETTERS:
            before = ps[k - 1] if k else ''
            hard, soft = VOWEL_LETTERS[p]
            if before in SOFT_ALWAYS or (before in WRITTEN_SOFT and p in ('e', 'ee', 'i', 'ii')):
                soft = {'я': 'а', 'ё': 'о', 'ю': 'у'}.get(soft, soft)
                out.append(soft)
            elif before in WRITTEN_SOFT and p in ('y', 'yy'):
                out.append('ы' if before == 'c' else 'и')
            else:
                out.append(soft if before[:-1] in LETTERS and before[-1:] == before[-2:-1] else hard)
        elif p in LETTERS:
            out.append(LETTERS[p])
        elif p[:-1] in LETTERS and p[-1] == p[-2]:
            out.append(LETTERS[p[:-1]])
            following = ps[k + 1] if k + 1 < len(ps) else ''
            if following not in VOWEL_LETTERS:
                out.append('ь')
        else:
            raise ValueError('no letter for %r' % p)
    return ''.join(out)


class Judge:
    """pocketsphinx's English model in forced choice, one grammar per alternative."""

    def __init__(self):
        from pocketsphinx import Decoder
        self.new_decoder = Decoder
        config = Decoder.default_config()
        config.set_string('-hmm', MODEL)
        config.set_string('-dict', '/dev/null')
        config.set_string('-logfn', '/dev/null')
        # Wide beams: every alternative is aligned to its end, none pruned.
        config.set_float('-beam', 1e-80)
        config.set_float('-wbeam', 1e-60)
        config.set_float('-pbeam', 1e-80)
        # The whole utterance as it stands: no frames dropped as silence.
        config.set_boolean('-remove_silence', False)
        self.config = config

    def scores(self, versions, alternatives):
        """The acoustic scores of versions of 16 kHz 16-bit mono audio, added
        up, as each alternative
        (its ways of being said in English phones, the best of them counts).
        The decoder's cepstral mean follows what it has heard: each audio has
        a decoder of its own that hears it once before it scores it, so that
        every alternative is scored with the mean of that audio alone."""
        total = [0] * len(alternatives)
        for audio in versions:
            total = [t + s for t, s in zip(total, self._scores(audio, alternatives))]
        return total

    def _scores(self, audio, alternatives):
        decoder = self.new_decoder(self.config)
        names = {}
        for ways in alternatives:
            for phones in ways:
                if phones not in names:
                    name = 'w%d' % len(names)
                    decoder.add_word(name, phones, 1)
                    decoder.set_jsgf_string(name, '#JSGF V1.0;\ngrammar %s;\npublic <s> = %s;\n' % (name, name))
                    names[phones] = name

        def decode(name):
            decoder.set_search(name)
            decoder.start_utt()
            decoder.process_raw(audio, False, True)
            decoder.end_utt()
            hyp = decoder.hyp()
            return hyp.best_score if hyp is not None else -10 ** 12

        decode('w0')
        return [max(decode(names[phones]) for phones in ways) for ways in alternatives]


def to_judge(path, levels=LEVELS):
    """The 16 kHz mono raw samples the judge reads, with 200 ms of silence
    around, at each level (dBFS of the peak): the judge's scores depend on
    the level, and those of several levels are added up."""
    # Dithered, with the same noise in every run: digital silence has no
    # spectrum, and the judge's features of it would swamp their mean.
    return [subprocess.run(['sox', '-V1', '-R', path, '-t', 'raw', '-r', '16000', '-c', '1', '-b', '16', '-e', 'signed',
                            '-', 'remix', '-', 'gain', '-n', str(level), 'pad', '0.2', '0.2'],
                           capture_output=True, check=True).stdout for level in levels]


def judged(judge, audio, word, phones, rivals):
    """{'word': bool, 'heard': phones, feature: [bools]}: the word heard over
    all its rivals, and over each rival alone."""
    return decided(word, rivals, judge.scores(audio, [english(phones)] + [english(r) for _, _, r in rivals]))


def decided(word, rivals, scores):
    """judged()'s result of the scores of the word and of each rival, in order."""
    target, *others = scores
    result = {'word': True, 'heard': word}
    best = target
    for (feature, _, rival), score in zip(rivals, others):
        result.setdefault(feature, []).append(target > score)
        if score >= best:
            best = score
            result['word'] = False
            result['heard'] = rival
    return result


class Tally:
    """Words heard over all their rivals, and per feature the pairs won."""

    def __init__(self):
        self.words = 0
        self.count = 0
        self.pairs = {f: [0, 0] for f in FEATURES}
        self.misses = []
        self.lost = []     # (word, the phones of the rival it lost to)

    def add(self, word, result):
        self.count += 1
        self.words += result['word']
        if not result['word']:
            self.misses.append('%s>%s' % (word, result['heard'].replace(' ', '')))
            self.lost.append((word, result['heard']))
        for f in FEATURES:
            for ok in result.get(f, []):
                self.pairs[f][0] += ok
                self.pairs[f][1] += 1

    def percent(self, feature):
        won, of = self.pairs[feature]
        return 100.0 * won / of if of else 0.0

    def all_percent(self):
        won = sum(w for w, _ in self.pairs.values())
        of = sum(n for _, n in self.pairs.values())
        return 100.0 * won / of if of else 0.0

    def same(self, other):
        return (self.words, self.pairs, self.misses) == (other.words, other.pairs, other.misses)

    def word_percent(self):
        return 100.0 * self.words / self.count if self.count else 0.0


def chance():
    """What guessing scores: half of each pair, one of the alternatives of each word."""
    tally = Tally()
    tally.count = len(WORDS)
    tally.words = sum(1.0 / (1 + len(rivals)) for _, _, rivals in WORDS)
    for _, _, rivals in WORDS:
        for feature, _, _ in rivals:
            tally.pairs[feature][0] += 0.5
            tally.pairs[feature][1] += 1
    return tally


def render_voice(say, sounds, folder):
    """{word: path} rendered by slogofon-say with the voice's recordings."""
    paths = {}
    for k, (word, _, _) in enumerate(WORDS):
        path = os.path.join(folder, 'say%02d.wav' % k)
        subprocess.run([say, '--sounds', sounds, '-w', path, word], check=True,
                       stdout=subprocess.DEVNULL)
        paths[word] = path
    return paths


def render_festival(folder):
    """{word: path}: festival's whole-word synthesis with festvox-ru, from the word's phones."""
    script = ['(voice_msu_ru_nsh_clunits)']
    paths = {}
    for k, (word, phones, _) in enumerate(WORDS):
        path = os.path.join(folder, 'festival%02d.wav' % k)
        paths[word] = path
        script.append("(utt.save.wave (utt.synth (eval (list 'Utterance 'Phones '(pau %s pau)))) \"%s\" 'riff)"
                      % (phones, path))
    scm = os.path.join(folder, 'words.scm')
    with open(scm, 'w', encoding='utf-8') as f:
        f.write('\n'.join(script) + '\n')
    subprocess.run(['festival', '-b', scm], check=True, capture_output=True)
    return paths


def render_espeak(folder):
    """{word: path}: espeak-ng's Russian voice saying each whole word."""
    paths = {}
    for k, (word, _, _) in enumerate(WORDS):
        path = os.path.join(folder, 'espeak%02d.wav' % k)
        subprocess.run(['espeak-ng', '-v', 'ru', '-w', path, word], check=True)
        paths[word] = path
    return paths


def score(paths, judge=None, levels=LEVELS):
    """The Tally of {word: audio file}."""
    judge = judge or Judge()
    tally = Tally()
    for word, phones, rivals in WORDS:
        tally.add(word, judged(judge, to_judge(paths[word], levels), word, phones, rivals))
    return tally


def score_voice(say, sounds, judge=None, levels=LEVELS):
    with tempfile.TemporaryDirectory(prefix='rhyme.') as folder:
        return score(render_voice(say, sounds, folder), judge, levels)
