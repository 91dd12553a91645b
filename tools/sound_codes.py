"""What every voice set holds besides the sounds of Russian: one table, read
by both generators (make-sounds, make-voice) and by the tests that check the
sets. A code is one character; its file is code + ".wav", except where the
character cannot be a file name (see file_name).

Kinds of codes
  PAUSES    heard as the pause between words: the same file as "-"
  SILENT    heard as nothing: the same file as "" (file ".wav")
  SAME_AS   said as another code: the same file as that code
  WORDS     said as a Russian word: a recording of its own
"""

PAUSE = "-"
SILENCE = ""

# Spaces, line ends, dashes, brackets, the ellipsis and the bullet: a reader
# pauses there. The separators . , ! ? ; : become "-" before they reach the
# players; their own files serve a sound string typed by hand.
PAUSES = (
    "\t\n\r\x0b\x0c"
    "\u00a0\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
    "\u200a\u202f\u205f\u3000"
    ".,!?;:"
    "\u2010\u2011\u2012\u2013\u2014\u2015\u2e3a\u2e3b"   # ‐ ‑ ‒ – — ― ⸺ ⸻
    "()[]{}\u27e8\u27e9"
    "\u2026"                                       # …
    "\u2022\u2023\u25e6\u2043\u00b7\u2219\u25cf\u25aa"   # • ‣ ◦ ⁃ · ∙ ● ▪
    "\u2192\u2190\u2194\u21d2"                       # → ← ↔ ⇒
    "\u2028\u2029"
    # The other control characters but NUL: text pasted from a terminal or
    # cut from a binary file holds them, and a reader passes over them.
    + "".join(chr(c) for c in list(range(0x01, 0x09)) + list(range(0x0e, 0x20)))
)

# Quotation marks, marks inside words and characters a reader does not say.
SILENT = (
    "\"'\u00ab\u00bb\u201e\u201c\u201d\u201a\u2018\u2019\u2039\u203a"
    "\u2032\u2033"
    "\u201b\u201f\u2044\u2215"                       # ‛ ‟ ⁄ ∕
    "`^_\\~\u00a8\u00b4"
    "\u00ad\u200b\u200c\u200d\u200e\u200f\u2060\ufeff\x00"
    # Combining marks, the stress mark U+0301 among them, and the Cyrillic
    # ones (titlo); ё and й written with a mark are composed before they get
    # here.
    + "".join(chr(c) for c in range(0x0300, 0x0370))
    + "".join(chr(c) for c in range(0x0483, 0x048a))
)

# The nearest Russian sound. Latin consonant letters that name soft Russian
# consonants (kngzfvprldsmtb) are codes of their own; the other Latin letters,
# the accented ones and the letters of the neighbouring Cyrillic alphabets
# are said as these.
SAME_AS = {
    "a": "а", "c": "к", "e": "е", "h": "х", "i": "и", "j": "й", "o": "о",
    "q": "к", "u": "у", "w": "в", "y": "ы", "&": "и",
    # Latin with marks
    "à": "а", "á": "а", "â": "а", "ã": "а", "ä": "а", "å": "а", "ā": "а",
    "ă": "а", "ą": "а", "æ": "э", "ç": "с", "ć": "ч", "č": "ч", "ď": "d",
    "đ": "d", "ð": "д", "è": "е", "é": "е", "ê": "е", "ë": "е", "ē": "е",
    "ė": "е", "ę": "е", "ě": "е", "ğ": "г", "ì": "и", "í": "и", "î": "и",
    "ï": "и", "ī": "и", "į": "и", "ı": "ы", "ĺ": "l", "ľ": "l", "ł": "л",
    "ñ": "n", "ń": "n", "ň": "n", "ò": "о", "ó": "о", "ô": "о", "õ": "о",
    "ö": "о", "ø": "о", "ō": "о", "ő": "о", "œ": "э", "ŕ": "r", "ř": "r",
    "ś": "s", "š": "ш", "ş": "ш", "ß": "с", "ť": "t", "ţ": "т", "þ": "т",
    "ù": "у", "ú": "у", "û": "у", "ü": "у", "ū": "у", "ů": "у", "ű": "у",
    "ų": "у", "ý": "и", "ÿ": "и", "ź": "z", "ż": "ж", "ž": "ж",
    # Ukrainian, Belarusian, Serbian, Macedonian, and the letters of the
    # Turkic alphabets written in Cyrillic
    "і": "и", "ї": "и", "є": "е", "ґ": "г", "ў": "у", "ј": "й", "љ": "l",
    "њ": "n", "ћ": "ч", "ђ": "d", "џ": "ж", "ѓ": "g", "ќ": "k", "ѕ": "з",
    "ә": "э", "ө": "о", "ү": "у", "ұ": "у", "қ": "к", "ғ": "г", "ң": "н",
    "һ": "х", "ҳ": "х", "ӣ": "и", "ӯ": "у", "ҷ": "ч", "ҹ": "ч",
    "ѐ": "е", "ѝ": "и",
    # the letters of the old orthography
    "ѣ": "е", "ѳ": "ф", "ѵ": "и",
    # Romanian
    "ș": "ш", "ț": "ц",
}

# Digits and symbols a reader says aloud. The converter itself spells the
# digits and the symbols of its word table out in codes; these files serve a
# sound string typed by hand, and the symbols it passes through. espeak-ng
# carries some state from one word to the next: new words go at the end, so
# that the words before them stay as they were.
WORDS = {
    "0": "ноль", "1": "один", "2": "два", "3": "три", "4": "четыре",
    "5": "пять", "6": "шесть", "7": "семь", "8": "восемь", "9": "девять",
    "%": "процент", "+": "плюс", "*": "умножить",
    "$": "доллар", "@": "собака", "№": "номер", "#": "решётка", "=": "равно",
    "|": "палочка", "<": "меньше", ">": "больше", "/": "делить",
    "€": "евро", "₽": "рубль", "£": "фунт", "¥": "иена", "¢": "цент",
    "°": "градус", "§": "параграф", "×": "умножить", "÷": "делить",
    "−": "минус", "±": "плюс минус", "≈": "примерно", "≠": "не равно",
    "≤": "не больше", "≥": "не меньше", "²": "в квадрате", "³": "в кубе",
    "½": "половина", "¼": "четверть", "‰": "промилле", "©": "копирайт",
    "®": "марка", "™": "тэ эм", "∞": "бесконечность",
    "¶": "абзац", "¾": "три четверти", "µ": "микро", "√": "корень",
    "₴": "гривна", "₸": "тенге",
}


def file_name(code):
    """The recording's file name. A control character or "/" cannot be a
    file name of its own: its file is spelled out, "U+0009.wav", and the
    player looks that name up after the exact one."""
    if len(code) == 1 and (ord(code) < 0x20 or ord(code) == 0x7f
                           or code == "/"):
        return "U+%04X.wav" % ord(code)
    return code + ".wav"


def shared_codes():
    """{code: code whose recording it shares} for every code of the table
    that has no recording of its own."""
    shared = {}
    for c in PAUSES:
        shared[c] = PAUSE
    for c in SILENT:
        shared[c] = SILENCE
    shared.update(SAME_AS)
    return shared
