#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes small pictures (under 2 KB each) that claim about 200 megapixels, in
every format the program reads, for measuring what a run costs on them:

    bench/make-bomb-files.py FOLDER
    /usr/bin/time -v build/bin/tessara-cli compare --filter all FOLDER

Each file is a well-formed header of a 14142 x 14142 picture followed by far
too little picture data; the arithmetic-coded progressive JPEGs claim instead
512 blocks for each byte of data, which would cost a large coefficient buffer
each. With --scans N FILE it writes instead one grey
progressive JPEG of 11840 x 11840 whose every block is coded (one bit each)
and whose AC scan is repeated N times (each repeat is allowed and costs a
pass over every block). Standard library only.
"""
import os
import struct
import sys
import zlib

W = H = 14142  # 200 megapixels


def be16(v):
    return struct.pack('>H', v)


# ---- JPEG: hand-made tables whose every code is one bit long, so that the
# data holds as many blocks as it can (two bits a block).
def jpeg(progressive, components):
    def segment(marker, body):
        return bytes([0xFF, marker]) + be16(len(body) + 2) + body

    out = b'\xFF\xD8'
    out += segment(0xDB, b'\x00' + bytes([1] * 64))
    sof = bytes([8]) + be16(H) + be16(W) + bytes([components])
    for c in range(components):
        sof += bytes([c + 1, 0x11, 0])
    out += segment(0xC2 if progressive else 0xC0, sof)
    one_code = bytes([1] + [0] * 15) + b'\x00'  # one symbol (0), one bit long
    out += segment(0xC4, b'\x00' + one_code)     # DC table 0
    out += segment(0xC4, b'\x10' + one_code)     # AC table 0: end of block
    sos = bytes([components])
    for c in range(components):
        sos += bytes([c + 1, 0x00])
    sos += bytes([0, 0 if progressive else 63, 0])
    out += segment(0xDA, sos)
    out += b'\x00' * 1200
    return out + b'\xFF\xD9'


# ---- Arithmetic-coded progressive JPEG: a DC scan of zero bytes, the picture
# as large as 512 blocks a byte allow (the bound of sequential arithmetic data).
def jpeg_arithmetic(components, data=1700):
    def segment(marker, body):
        return bytes([0xFF, marker]) + be16(len(body) + 2) + body

    side = int(((data + 2) * 512 // components) ** 0.5) * 8 - 8
    out = b'\xFF\xD8' + segment(0xDB, b'\x00' + bytes([1] * 64))
    sof = bytes([8]) + be16(side) + be16(side) + bytes([components])
    for c in range(components):
        sof += bytes([c + 1, 0x11, 0])
    out += segment(0xCA, sof)
    sos = bytes([components])
    for c in range(components):
        sos += bytes([c + 1, 0x00])
    out += segment(0xDA, sos + bytes([0, 0, 0]))
    return out + b'\x00' * data + b'\xFF\xD9'


# ---- PNG: a deflate stream of zero rows, cut short.
def png(colour_type, interlace):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = zlib.compress(b'\x00' * (2 << 20), 9)[:1200]
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, colour_type, 0, 0, interlace)) +
            chunk(b'IDAT', data) + chunk(b'IEND', b''))


def gif():
    out = b'GIF89a' + struct.pack('<HHBBB', W, H, 0x80, 0, 0) + b'\x00\x00\x00\xFF\xFF\xFF'
    out += b'\x2C' + struct.pack('<HHHHB', 0, 0, W, H, 0) + b'\x02'
    for _ in range(4):
        out += b'\xFF' + b'\x00' * 255
    return out[:1900] + b'\x00\x3B'


def bmp(bits, compression):
    palette = b'\x00\x00\x00\x00' * (256 if bits == 8 else 0)
    pixels = b'\x00\x01' if compression == 1 else b'\x00' * 200  # RLE8: end of bitmap at once
    offset = 14 + 40 + len(palette)
    header = struct.pack('<IiiHHIIiiII', 40, W, H, 1, bits, compression, 0, 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + header + palette + pixels


def tiff(samples, compression):
    strip = zlib.compress(b'\x00' * (1 << 20), 9)[:800] if compression == 8 else b'\x00' * 800
    entries = []
    extra = b''
    base = 8
    count = 10
    ifd_size = 2 + count * 12 + 4
    extra_at = base + ifd_size
    if samples == 1:
        bps = (258, 3, 1, 8)
    else:
        bps = (258, 3, 3, extra_at)
        extra += struct.pack('<HHH', 8, 8, 8)
    strip_at = extra_at + len(extra)
    entries = [(256, 3, 1, W), (257, 3, 1, H), bps, (259, 3, 1, compression), (262, 3, 1, 1 if samples == 1 else 2),
               (273, 4, 1, strip_at), (277, 3, 1, samples), (278, 3, 1, H), (279, 4, 1, len(strip)),
               (284, 3, 1, 1)]
    assert len(entries) == count
    ifd = struct.pack('<H', count)
    for tag, kind, n, value in entries:
        ifd += struct.pack('<HHI', tag, kind, n) + (struct.pack('<HH', value, 0) if kind == 3 and n == 1
                                                    else struct.pack('<I', value))
    ifd += b'\x00\x00\x00\x00'
    return b'II*\x00' + struct.pack('<I', base) + ifd + extra + strip


def riff(chunks):
    body = b'WEBP' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def webp_chunk(kind, data):
    pad = b'\x00' if len(data) % 2 else b''
    return kind + struct.pack('<I', len(data)) + data + pad


def vp8l(w, h):
    bits = (w - 1) | ((h - 1) << 14)
    return webp_chunk(b'VP8L', b'\x2F' + struct.pack('<I', bits) + b'\x00' * 300)


def webp_canvas():
    # A 14142 x 14142 canvas around a 1 x 1 lossless frame.
    vp8x = struct.pack('<I', 0) + struct.pack('<I', W - 1)[:3] + struct.pack('<I', H - 1)[:3]
    return riff([webp_chunk(b'VP8X', vp8x), vp8l(1, 1)])


def webp_lossless():
    return riff([vp8l(W, H)])


def webp_lossy():
    frame = b'\x10\x02\x00' + b'\x9D\x01\x2A' + struct.pack('<HH', W, H) + b'\x00' * 400
    return riff([webp_chunk(b'VP8 ', frame)])


# ---- HEIF: a 64 x 64 picture made with libheif's encoder, its image
# spatial extents rewritten to 14142 x 14142.
HEIC_64 = bytes.fromhex(
    '0000001c6674797068656963000000006d696631686569636d696166000001426d657461000000000000002168646c72'
    '000000000000000070696374000000000000000000000000000000000e7069746d00000000000100000022696c6f6300'
    '000000444000010001000000000166000100000000000000290000002369696e6600000000000100000015696e666502'
    '000000000100006876633100000000c269707270000000a46970636f00000078687663430103700000000000000000001e'
    'f000fcfdf8f800000f03200001001840010c01ffff03700000030090000003000003001eba0240210001002b4201010370'
    '0000030090000003000003001ea020810596ea4929ae6e04040c08000003000800000300084022000100074401c172b022'
    '400000001469737065000000000000004000000040000000107069786900000000030808080000001669706d6100000000'
    '00000001000103810283000000316d646174000000252801af0418ab17ee4920af9397c9d5629c8e33fb0411127726b182'
    '77c92b495e21af784440')


def heif():
    data = bytearray(HEIC_64)
    i = data.find(b'ispe')
    data[i + 8:i + 16] = struct.pack('>II', W, H)
    return bytes(data)


FILES = {
    'jpeg-baseline-grey.jpg': lambda: jpeg(False, 1),
    'jpeg-baseline-colour.jpg': lambda: jpeg(False, 3),
    'jpeg-progressive-grey.jpg': lambda: jpeg(True, 1),
    'jpeg-progressive-colour.jpg': lambda: jpeg(True, 3),
    'jpeg-arithmetic-grey.jpg': lambda: jpeg_arithmetic(1),
    'jpeg-arithmetic-colour.jpg': lambda: jpeg_arithmetic(3),
    'png-rgb.png': lambda: png(2, 0),
    'png-rgba-interlaced.png': lambda: png(6, 1),
    'gif.gif': gif,
    'bmp-24.bmp': lambda: bmp(24, 0),
    'bmp-rle8.bmp': lambda: bmp(8, 1),
    'tiff-grey.tif': lambda: tiff(1, 1),
    'tiff-rgb-deflate.tif': lambda: tiff(3, 8),
    'webp-canvas.webp': webp_canvas,
    'webp-lossless.webp': webp_lossless,
    'webp-lossy.webp': webp_lossy,
    'heif.heic': heif,
}


class Bits:
    """Entropy-coded bytes, 0xFF stuffed, the last byte padded with ones."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.n = 0

    def bytes(self):
        if self.n:
            self.put(0x7F, 8 - self.n)
        return bytes(self.out)


def many_scans(repeats, side=11840):
    def segment(marker, body):
        return bytes([0xFF, marker]) + be16(len(body) + 2) + body

    blocks = ((side + 7) // 8) ** 2
    out = b'\xFF\xD8' + segment(0xDB, b'\x00' + bytes([1] * 64))
    out += segment(0xC2, bytes([8]) + be16(side) + be16(side) + bytes([1, 1, 0x11, 0]))
    one_code = bytes([1] + [0] * 15)
    out += segment(0xC4, b'\x00' + one_code + b'\x00')  # DC: difference 0, one bit
    out += segment(0xC4, b'\x10' + one_code + b'\xE0')  # AC: an end-of-band run of 2^14 + 14 bits
    dc = Bits()
    for _ in range(blocks):
        dc.put(0, 1)
    out += segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0])) + dc.bytes()
    ac = Bits()
    for _ in range((blocks + 32766) // 32767):
        ac.put(0, 1)
        ac.put(0x3FFF, 14)
    scan = segment(0xDA, bytes([1, 1, 0x00, 1, 63, 0])) + ac.bytes()
    return out + scan * repeats + b'\xFF\xD9'


def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--scans':
        with open(sys.argv[3], 'wb') as f:
            f.write(many_scans(int(sys.argv[2])))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in FILES.items():
        data = make()
        assert len(data) < 2048, (name, len(data))
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    print(f'{len(FILES)} files in {folder}')


if __name__ == '__main__':
    main()
