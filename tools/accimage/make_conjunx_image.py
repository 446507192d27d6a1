#!/usr/bin/python3
"""Writes data/conjunx_image.cpp and data/conjunx_image.h: the unit-link
accessory's firmware image as the unit carries it, 71,556 bytes. The first
four bytes are the marker 0x12345678, least significant byte first, which
the download skips; the 71,552 bytes the accessory receives begin with a
32-bit word holding its software version 4900 (least significant byte
first, as the accessory stores its words), then generated program words.
Run from the checkout's top:

    python3 tools/accimage/make_conjunx_image.py
"""
import image_source

SIZE = 71556
VERSION = 4900
MARKER = 0x12345678


def image():
    return image_source.fill(SIZE, MARKER.to_bytes(4, "little") + VERSION.to_bytes(4, "little"), 0x1F2E3D4C)


if __name__ == "__main__":
    image_source.write(
        "make_conjunx_image.py", "conjunx_image", "CONJUNX", "s_u8gateway_code",
        "// The unit-link accessory's firmware image: the marker 0x12345678 (least\n"
        "// significant byte first), then the image the accessory receives, whose\n"
        "// first 32-bit word holds its version 4900.\n",
        image(),
        f"constexpr U32 CONJUNX_IMAGE_MARKER = 0x{MARKER:08X};\n"
        f"constexpr U16 CONJUNX_IMAGE_VERSION = {VERSION};\n")
