"""Pictures of the screen: Xvfb's screen file (XWD) and PNG files read and
written, and what lies in them (the frames of controls, the ink of writing).
A picture is a list of rows of (r, g, b)."""
import struct
import zlib


def read_xwd(path):
    """Width, height, bytes per line and the pixels of Xvfb's screen file."""
    with open(path, 'rb') as f:
        data = f.read()
    head = struct.unpack('>25I', data[:100])
    size, version, form, width, height = head[0], head[1], head[2], head[4], head[5]
    order, bpp, line, colours = head[7], head[11], head[12], head[19]
    if version != 7 or form != 2 or bpp != 32 or order != 0:
        raise ValueError(f'unexpected screen file layout: {head}')
    return width, height, line, data[size + colours * 12:]


def crop(screen, x, y, w, h):
    """The rectangle of a screen read by read_xwd, as a picture."""
    _, _, line, pixels = screen
    rows = []
    for r in range(y, y + h):
        row = pixels[r * line + x * 4:r * line + (x + w) * 4]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, len(row), 4)])
    return rows


def save_ppm(rows, path):
    with open(path, 'wb') as f:
        f.write(b'P6 %d %d 255\n' % (len(rows[0]), len(rows)))
        f.write(bytes(c for row in rows for p in row for c in p))


def load_ppm(path):
    with open(path, 'rb') as f:
        _, w, h, _ = f.readline().split()
        data = f.read()
    w, h = int(w), int(h)
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def save_png(rows, path):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def _unfilter(kind, line, prior, bpp):
    out = bytearray(line)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = prior[i]
        c = prior[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + a) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + b) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + (a + b) // 2) & 0xFF
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    return out


def load_png(path):
    """An 8-bit RGB or RGBA PNG, not interlaced (what screenshot tools write)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    at, idat, head = 8, b'', None
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            head = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    w, h, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f'{path}: only 8-bit RGB or RGBA, not interlaced ({head})')
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prior = [], bytearray(stride)
    for r in range(h):
        start = r * (stride + 1)
        line = _unfilter(raw[start], raw[start + 1:start + 1 + stride], prior, bpp)
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prior = line
    return rows


def dark(p):
    """Frame lines and writing: clearly darker than the grey face of the window."""
    return max(p) <= 200


def frames(rows):
    """The rectangles (left, top, right, bottom; inclusive) of the frames drawn
    in rows: long straight dark lines above and below, with dark sides."""
    w = len(rows[0])
    spans = {}
    for r, row in enumerate(rows):
        c = 0
        while c < w:
            if dark(row[c]):
                start = c
                while c < w and dark(row[c]):
                    c += 1
                if c - start >= 40:
                    spans.setdefault((start, c - 1), []).append(r)
            c += 1
    found = []
    for (x0, x1), at in spans.items():
        top, bottom = min(at), max(at)
        if bottom - top < 10:
            continue
        mid = rows[(top + bottom) // 2]
        # Out from the inside of the frame to the outer side of each border.
        left = x0 + 3
        while left > 0 and not dark(mid[left]):
            left -= 1
        while left > 0 and dark(mid[left - 1]):
            left -= 1
        right = x1 - 3
        while right < w - 1 and not dark(mid[right]):
            right += 1
        while right < w - 1 and dark(mid[right + 1]):
            right += 1
        found.append((left, top, right, bottom))
    # A border two pixels thick is two lines, and found twice: keep the outer.
    found.sort(key=lambda f: (f[2] - f[0]) + (f[3] - f[1]), reverse=True)
    outer = []
    for f in found:
        if not any(o[0] <= f[0] and o[1] <= f[1] and f[2] <= o[2] and f[3] <= o[3] and
                   max(f[0] - o[0], f[1] - o[1], o[2] - f[2], o[3] - f[3]) <= 3 for o in outer):
            outer.append(f)
    return sorted(outer, key=lambda f: (f[1], f[0]))


def ink(rows, box):
    """Bounding box (left, top, right, bottom) of the dark pixels inside box."""
    left, top, right, bottom = box
    xs, ys = [], []
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if dark(rows[y][x]):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None
