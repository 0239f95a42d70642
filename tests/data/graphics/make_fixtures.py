#!/usr/bin/env python3
# Writes the image fixtures of the graphics tests into this folder: PNG files
# of every colour type, GIF files, and headers that claim huge images.
# photo.jpg was written by the toolkit's JPEG writer; the huge JPEG is it
# with its frame header changed.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)


def png(width, height, depth, colour, rows, extra=b'', interlace=0):
    ihdr = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace)
    raw = b''.join(b'\x00' + r for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra + chunk(b'IDAT', zlib.compress(raw)) +
            chunk(b'IEND', b''))


def adam7(width, height, pixel, bpp):
    # the seven passes of an interlaced 8-bit image, as rows of pixel(x, y) bytes
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b''
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw += b'\x00' + b''.join(pixel(x, y) for x in xs)
    return raw


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


W, H = 12, 10


def rgb(x, y):
    return bytes([x * 20, y * 25, 255 - x * 10])


write('rgb24.png', png(W, H, 8, 2, [b''.join(rgb(x, y) for x in range(W)) for y in range(H)]))
write('rgba.png', png(W, H, 8, 6, [b''.join(rgb(x, y) + bytes([x * 23]) for x in range(W)) for y in range(H)]))
write('gray.png', png(W, H, 8, 0, [bytes([(x * 20 + y) % 256 for x in range(W)]) for y in range(H)]))
write('grayalpha.png', png(W, H, 8, 4, [b''.join(bytes([x * 20, 255 - y * 20]) for x in range(W)) for y in range(H)]))
write('gray1.png', png(16, 2, 1, 0, [b'\xa5\x0f', b'\xf0\x5a']))
write('rgb16.png', png(W, H, 16, 2, [b''.join(struct.pack('>HHH', x * 5000, y * 6000, 300) for x in range(W))
                                     for y in range(H)]))
palette = chunk(b'PLTE', bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 250, 250]))
idx = [bytes([(x + y) % 4 for x in range(W)]) for y in range(H)]
write('palette.png', png(W, H, 8, 3, idx, palette))
write('palette_trns.png', png(W, H, 8, 3, idx, palette + chunk(b'tRNS', bytes([255, 128, 0]))))
ihdr = struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 1)
write('interlaced.png', b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) +
      chunk(b'IDAT', zlib.compress(adam7(W, H, rgb, 3))) + chunk(b'IEND', b''))
# a damaged file: the image data's check sum is wrong
good = png(W, H, 8, 2, [b''.join(rgb(x, y) for x in range(W)) for y in range(H)])
bad = bytearray(good)
bad[bad.find(b'IEND') - 5] ^= 0xff
write('damaged.png', bytes(bad))
# a header claiming 100000 x 100000 pixels
write('huge.png', png(100000, 100000, 8, 6, [b'\x00' * 4]))
# a chunk claiming 1.8 GB of data in a file of a hundred bytes
write('hugechunk.png', good[:33] + struct.pack('>I', 0x70756c2e) + b'sPLT' + good[33:])


def pack_codes(codes, bits):
    acc = n = 0
    out = bytearray()
    for c in codes:
        acc |= c << n
        n += bits
        while n >= 8:
            out.append(acc & 0xff)
            acc >>= 8
            n -= 8
    if n:
        out.append(acc & 0xff)
    return bytes(out)


def lzw_plain(indices):
    # 9-bit codes throughout: a clear code before the code table would grow
    codes, k = [256], 0
    for i in indices:
        codes.append(i)
        k += 1
        if k == 254:
            codes.append(256)
            k = 0
    return pack_codes(codes + [257], 9)


def subblocks(b):
    out = bytearray()
    for i in range(0, len(b), 255):
        out.append(len(b[i:i + 255]))
        out += b[i:i + 255]
    return bytes(out) + b'\x00'


def gif(w, h, colours, indices, transparent=None, interlaced=False, data=None):
    pal = b''.join(bytes(c) for c in colours)
    g = b'GIF89a' + struct.pack('<HH', w, h) + bytes([0x81, 0, 0]) + pal
    if transparent is not None:
        g += b'\x21\xf9\x04' + bytes([1, 0, 0, transparent]) + b'\x00'
    g += b',' + struct.pack('<HHHH', 0, 0, w, h) + (b'\x40' if interlaced else b'\x00') + b'\x08'
    return g + subblocks(data if data is not None else lzw_plain(indices)) + b';'


COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
gidx = [(x + 2 * y) % 4 for y in range(H) for x in range(W)]
write('palette.gif', gif(W, H, COLOURS, gidx))
write('transparent.gif', gif(W, H, COLOURS, gidx, transparent=3))
# interlaced: the rows are stored in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9
order = list(range(0, H, 8)) + list(range(4, H, 8)) + list(range(2, H, 4)) + list(range(1, H, 2))
write('interlaced.gif', gif(W, H, COLOURS, [gidx[y * W + x] for y in order for x in range(W)], interlaced=True))
# an image descriptor of 65535 x 65535 on a 16 x 16 screen
g = gif(16, 16, COLOURS, [0] * 4)
write('huge.gif', g.replace(b',' + struct.pack('<HHHH', 0, 0, 16, 16), b',' + struct.pack('<HHHH', 0, 0, 65535, 65535)))
# codes that make a loop in the code table, and an image descriptor of width 0
write('codeloop.gif', gif(100, 100, COLOURS, None, data=pack_codes([259, 258, 0, 258, 258, 258], 9)))
g = gif(W, H, COLOURS, gidx)
write('zerowidth.gif', g.replace(b',' + struct.pack('<HHHH', 0, 0, W, H), b',' + struct.pack('<HHHH', 0, 0, 0, H)))

# JPEG: the frame header of photo.jpg claiming 65500 x 65500, and a scan
# header naming 200 components
jpg = open(os.path.join(HERE, 'photo.jpg'), 'rb').read()
sof = jpg.find(b'\xff\xc0')
write('huge.jpg', jpg[:sof + 5] + struct.pack('>HH', 65500, 65500) + jpg[sof + 9:])
sos = jpg.find(b'\xff\xda')
n = 200
write('badscan.jpg', jpg[:sos] + b'\xff\xda' + struct.pack('>HB', n * 2 + 6, n) + bytes([1, 0]) * n +
      bytes([0, 63, 0]) + b'\x00' * 64 + b'\xff\xd9')
