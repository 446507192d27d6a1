#!/usr/bin/python3
"""Writes data/satwx_image.cpp and data/satwx_image.h: the weather
receiver's firmware image as the unit carries it, 88,464 bytes. The first
four bytes are a marker word the download skips; the 88,460 bytes the
receiver receives begin with the version they make it run (1020, high
byte first), then generated program words. Run from the checkout's top:

    python3 tools/accimage/make_satwx_image.py
"""
import image_source

if __name__ == "__main__":
    image_source.write(
        "make_satwx_image.py", "satwx_image", "SATWX", "s_u8SatWx_code",
        "// The weather receiver's firmware image: a 4-byte marker word, then the\n"
        "// image the receiver receives (the version it makes it run first, 1020).\n",
        image_source.image(88464, b"SWX\x01", 1020, 0x1F2E3D4C))
