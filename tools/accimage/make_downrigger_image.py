#!/usr/bin/python3
"""Writes data/downrigger_image.cpp and data/downrigger_image.h: the
downrigger controller's firmware image as the unit carries it, 19,712
bytes. The first four bytes are a header the download skips; the image the
controller receives begins with its software version (3000, high byte
first), then generated program words. Run from the checkout's top:

    python3 tools/accimage/make_downrigger_image.py
"""
import image_source

if __name__ == "__main__":
    image_source.write(
        "make_downrigger_image.py", "downrigger_image", "DOWNRIGGER", "g_au8DownriggerImage",
        "// The downrigger controller's firmware image: a 4-byte header, then the\n"
        "// image the controller receives (its version 3000 first, high byte first).\n",
        image_source.image(19712, b"ODL\x01", 3000, 0x2545F491))
