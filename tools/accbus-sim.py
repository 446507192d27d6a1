#!/usr/bin/python3
"""Accessory-bus simulator: accessories at bus addresses 1-30 on the far end
of the unit's accessory port (port 1's pseudo-terminal).

Frames are decoded and built by python3-pymodbus's ASCII framer. Each unit
serves a register bank: identification registers 0-13 (0 unit type, 1
hardware version, 2 software version, 4 attention, 8-13 the name, two
characters a register, high byte first); registers it lacks give exception
2. A programmable unit also takes a firmware download: register 5 = 2
enters its program mode; register 16 on carries the blocks (sequence,
check word, image words in the unit's byte order), each checked; a block
sent again (its reply came late) replaces the first copy, block 0 starting
the image afresh; after the last block a write of register 5 = 1 restarts
it with the image's version (its first two bytes, high first) as its
software version.

    accbus-sim.py (--port PTY | --ports SERIAL_PORTS_FILE)
                  [--unit ADDR:KIND[:NAME]]... [--log FILE]
                  [--link-port PTY | --link-ports SERIAL_PORTS_FILE]
                  [--link-version N] [--link-reset-unanswered]
                  [--script FILE]

KIND: barometer, downrigger, weather (the weather receiver, below), plain,
bank (256 registers), or programmable-little / programmable-big. Commands on standard input, one a
line, change the bus while it runs:

    attention ADDR CODE      set register 4
    unplug ADDR | plug ADDR  take a unit off the bus or put it back
    fault ADDR KIND [N]      the next N requests (default 1; 0 for all
                             until cleared) to ADDR get the fault KIND:
                             silence, late (after 60 ms), other (unit
                             ADDR+1 answers first), badlrc, lower, noise,
                             count0, exc1, exc2, exc3, exc6, clear
    sample ADDR TENTHS       a barometer takes a sample (tenths of a hPa):
                             its history (registers 16-39, newest
                             first) shifts by one
    battery ADDR low|ok      a barometer's self-test byte (register 15's
                             high byte) with or without 0x40
    countdown ADDR N         a barometer's register 14 (16 s units)
    version ADDR N           the software version a unit reports
    downriggers ADDR N [P]   a downrigger controller's counts of
                             downriggers and probes
    wx ADDR FIELD N          a weather receiver's poll block: FIELD is
                             attention (register 32), connection (33),
                             signal (34), debug (35), alert (36) or age (37)
    wxbyte ADDR BLOCK K V... a weather receiver's confirm block from its
                             byte K on (as the unit's record has them):
                             BLOCK powerup, signal, swversion, hwversion or
                             module; the block's attention bit and bit 0
                             are set, so the next poll reads it again
    swxa ADDR N              a weather receiver reports the connection
                             state that the unit shows as receiver alert N
                             (0 none: connected 3, 1 check antenna: 5,
                             2 no signal: 4, 3 loading: 1, 4 channel
                             unavailable: 7, 5 unauthorised: 11); at
                             start the receiver is connected (3)
    nodata ADDR on|off       a weather receiver has no data for any tile
    nodata ADDR LAT LON on|off   ... or for the tile whose north-west
                             corner is LAT, LON (whole degrees)
    advisory ADDR LAT LON CODE   the advisory code (advisory bits 8-15) of
                             the cell holding LAT, LON (degrees); 128
                             clears it
    sky ADDR moving|still|clear  a weather receiver's weather: rain bands
                             drifting east (at start), the same bands
                             standing where they began, or every cell
                             clear (current 0x0000, advisory 0x8000)
    cell ADDR LAT LON CURRENT ADVISORY [N]   both words of the cell
                             holding LAT, LON (degrees) and of the cells
                             south and east of it in an N x N block
                             (default 1) stand in place of the sky's: the
                             weather type, lightning, wind, visibility,
                             forecast and storm bits of the area summary;
                             an advisory code set on a cell still stands
                             over bits 8-15. "cell ADDR LAT LON off [N]"
                             gives the block back to the sky. The unit's
                             area pass lists advisories only of cells at an
                             even 1/16-degree row and column from the
                             tile's corner
    refuse ADDR WHAT N       the unit refuses its next N program-mode
                             switches (WHAT program: exception 4) or
                             resets (WHAT reset: no answer)
    quit

A barometer starts with a history falling by 0.2 hPa a reading from
1013.2 hPa, register 14 at 0 and register 15 at 0 (not trending); a write
of register 15 keeps the self-test byte and takes the control byte.

A downrigger controller (bus address 4, programmable, little-endian) has
six downriggers and one probe unless told otherwise (--version ADDR:N sets
its software version, 3000 by default). Registers: 32 the bottom depth
under the boat, 35 and 37 the counts, 50 a command to all (1 stop where
they are, 0 park), 7 = 165 a reset (after a checked image the unit runs
the image's version), the block of downrigger n at 82 + 32n (0 mode: 0
parked, 1 manual, 2 cycle, 3 bottom track; 1 and 2 the speeds up and down;
7 park depth; 8 offset; 10 and 11 the cycle's upper and lower limits; 12
the deepest bottom-track depth; 13 the manual target), the probe at
273-277 and the status block from 368 (counts, then mode and depth of each
downrigger; a write of a block's mode is logged, "unit 4: downrigger 2
mode 0"). Depths are quarter-feet. Each weight moves toward its mode's
target at 2 ft/s for each speed step, in simulated time since the last
request.

With --link-port or --link-ports the unit-link accessory (bus address 3)
joins two heads: head A on the first port (beside the --unit accessories)
and head B on the second. Register 0 (the unit type) answers 0 to head A
and 1 to head B, 64 keeps each head's connection mode (5 at first), 4 each
head's attention word (writing bits back clears them); the other
registers from 14 on are kept per head: a head writes its own copy and
reads the other head's under the same number. A write by one head raises
attention for the other: 0x0001 always, with 0x0004 for 65-66 (status and
data request); for the data areas it also sets 0x0001 in the matching
attention register and 0x0001 with its group bit in 4: GPS 816-861 (67,
0x0008), barometer 320-357 (68, 0x0010), downrigger 562-720 (69, 0x0020),
navigation data 48 and 1000 on (70, 0x0040), temperatures 880-903 (71,
0x0100), depth 800-807 (72, 0x0400); in 71 and 72 the bits are those of
the sensor block's registers written (cancel, setting, setting on the other
head's value, its cancel), none for a value alone. Each head's word starts at 0x8001
(power-up), as after a reset (7 = 0xA5) or a clear-all (47 = 0x8000) by
that head. The accessory takes a download like a little-endian
programmable unit; the reset after it runs the image's version (its first
32-bit word, least significant byte first). It reports version 4900, the
one the heads carry, until --link-version N (or --version 3:N) tells it
another: an older one has head A (unit type 0) download its image, after
whose reset it reports 4900. With --link-reset-unanswered it restarts on
the reset write (7 = 0xA5) without answering it, so that the head's
reset write fails and its success message stands for its three seconds
before the head looks for the accessory again. More commands:

    linktype HEAD N          the unit type head A or B reads in register 0
    linkgps on|off           the accessory's own GPS appears (67 = 0x4000)
                             or goes (0x8000), with attention 0x0009 for
                             both heads
    navattn HEAD BITS        navigation-data attention bits for head A or B
                             (its 70), with 0x0041 in its attention word, as
                             after a change of the other head
    linkmode HEAD N          the connection mode the link keeps for head A
                             or B (its register 64)

A head's host status (65) with a connection mode of 1 to 4 in bits 1-3
sets its register 64. The navigation-data area (48-61, 368-377, the
route messages from 384 and the lists, slots, tracking and hash tables
from 4096) follows the rules written in accbus_navdata.py.

A weather receiver (bus address 5, programmable, little-endian, software
version 1020 unless told otherwise; register 4 reads 0) serves the poll
block at 32-37 (a write of register 4 clears those bits of the attention
word; at start the word is 0x007D, every confirm block ready, as after the
receiver's power-up; the alert state is 1, no alert), the power-up confirm at 48-60, signal quality at 80-108, the
version confirms at 112-120, 128-129 and 144-147 (each a fixed byte
pattern), 156 place records of 28 bytes from 256 (each place at the
unit's own position of it, source/weather/satwx_places.inc, with its id
and weather that follows the id), a tile request at
160-162 whose tile it serves in 64 parts of 32 registers from 8192 (cells
of moving weather; 0x8000 first when it has no data), a point request at
176-177 answered with the point's cell at 178-179, a debug switch at 35
(its value read back in the next poll, "unit 5: debug mode 1") and a clear
of its memory (40 = 0x4550): the next read of the poll block reports alert
state 4 (clear successful), later ones 1 again. A reset (7 = 165) after a checked image
makes it run version 1020.

A script (--script FILE) gives commands in time: each line is SECONDS
COMMAND, the command (any of the above) given that many seconds (a decimal
fraction allowed) after the simulator started; lines starting with # and
empty lines are skipped; lines need not be in order. Commands on standard
input still work beside it.

Every request is logged, one line each: "unit A read R+N" or
"unit A write R+N", with what was answered.
"""
import argparse
import hashlib
import math
import os
import select
import sys
import termios
import time
import tty

from accbus_navdata import NavData, is_nav_register
from pymodbus.factory import ServerDecoder
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import ReadHoldingRegistersResponse
from pymodbus.register_write_message import WriteMultipleRegistersResponse

KINDS = {
    "barometer": (0x0001, 1, 3, "Barovista", 40),
    "weather": (0x0005, 1, 1020, "SWX Weather", 8192 + 64 * 32),
    "plain": (0x0010, 1, 1, "Accessory", 14),
    "bank": (0x0011, 1, 1, "Bank", 256),
    "downrigger": (0x0004, 1, 3000, "OrdvanLink", 400),
    "programmable-little": (0x0004, 1, 1, "OrdvanLink", 14),
    "programmable-big": (0x0004, 1, 1, "OrdvanLink", 14),
}

# The connection state (register 33) behind each receiver alert the unit shows.
SWXA_CONNECTION = {0: 3, 1: 5, 2: 4, 3: 1, 4: 7, 5: 11}


class Unit:
    def __init__(self, address, kind, name=None):
        utype, hw, sw, default_name, size = KINDS[kind]
        self.address = address
        self.kind = kind
        self.present = True
        self.regs = [0] * size
        self.regs[0], self.regs[1], self.regs[2] = utype, hw, sw
        text = (name or default_name).encode("ascii")[:12].ljust(12, b"\0")
        for i in range(6):
            self.regs[8 + i] = (text[2 * i] << 8) | text[2 * i + 1]
        self.programmable = kind.startswith("programmable") or kind in ("downrigger", "weather")
        self.little = kind.endswith("little") or kind in ("downrigger", "weather")
        self.program_mode = False
        self.refuse = {"program": 0, "reset": 0}
        self.image = bytearray()
        self.check = 0
        self.next_seq = 0
        self.complete = False
        self.last_block = 0
        if kind == "barometer":
            for i in range(24):
                self.regs[16 + i] = 10132 - 2 * i
        if kind == "weather":
            self.nodata = False
            self.nodata_tiles = set()
            self.advisories = {}
            self.cells = {}
            self.sky = "moving"
            self.started = time.monotonic()
            self.weather_blocks()
        if kind == "downrigger":
            self.depths = [0.0] * 6
            self.to_lower = [True] * 6
            self.moved_at = time.monotonic()
            self.set_counts(6, 1)

    def put_bytes(self, start, data):
        data = bytes(data) + b"\0" * (len(data) % 2)
        for k in range(len(data) // 2):
            self.regs[start + k] = (data[2 * k] << 8) | data[2 * k + 1]

    def weather_blocks(self):
        """The confirm blocks (byte patterns) and the 156 place records."""
        self.regs[32:38] = [0x007D, 3, 3, 0, 1, 5]
        self.alert_once = False
        self.put_bytes(48, bytes(range(0x10, 0x10 + 17)) + bytes([8]) + b"QXSW7RAD")
        self.regs[80] = 2
        self.put_bytes(81, bytes(range(0x40, 0x40 + 11)) + b"\0" + bytes(range(0x4B, 0x4B + 44)))
        self.put_bytes(112, bytes(range(0x60, 0x60 + 18)))
        self.put_bytes(128, bytes([0, 0, 1, 7]))
        self.put_bytes(144, bytes(range(0x70, 0x78)))
        for i, (lat, lon) in enumerate(place_positions()):
            self.put_bytes(256 + 14 * i, place_record(i, lat, lon))

    def cell(self, lat16, lon16):
        """Current and advisory words of a cell (1/16 degrees) of the moving
        weather: rain bands drifting east, lightning in the heaviest."""
        words = self.cells.get((lat16, lon16))
        if words is not None:
            current, advisory = words
        elif self.sky == "clear":
            current, advisory = 0x0000, 0x8000
        else:
            shift = int((time.monotonic() - self.started) / 10) if self.sky == "moving" else 0
            band = ((lon16 - shift) // 8 + lat16 // 8) % 6
            wtype = [0, 1, 10, 4, 12, 9][band]
            current = (wtype << 8) | (0x2000 if wtype == 12 else 0)
            advisory = 0x8000 | (1 if wtype >= 4 else 0) | ((1 if wtype in (4, 10, 12) else 0) << 2)
        code = self.advisories.get((lat16, lon16))
        if code is not None:
            advisory = (code << 8) | (advisory & 0xFF)
        return current, advisory

    def serve_tile(self):
        lon, lat, code = (v - 0x10000 if v & 0x8000 else v for v in self.regs[160:163])
        span = code if code else 2
        nodata = self.nodata or (lat, lon) in self.nodata_tiles
        self.log_tile = f"tile {lat} {lon}{' (no data)' if nodata else ''}"
        for k in range(32 * 32):
            column, row = k // 32, k % 32
            if nodata:
                cur, adv = 0x8000, 0x8000
            else:
                cur, adv = self.cell(lat * 16 - row * 16 * span // 32, lon * 16 + column * 16 * span // 32)
            self.regs[8192 + 2 * k], self.regs[8193 + 2 * k] = cur, adv

    def serve_point(self):
        lon16, lat16 = (v - 0x10000 if v & 0x8000 else v for v in self.regs[176:178])
        self.regs[178:180] = list(self.cell(lat16, lon16))

    def weather_write(self, start, values, log):
        if start == 4 and len(values) == 1:
            self.regs[32] &= ~values[0] & 0xFFFF
            return None
        if start == 7 and values == [165]:
            if self.complete:
                self.regs[2] = 1020
                self.complete = False
            self.program_mode = False
            log(f"unit {self.address}: reset, software version {self.regs[2]}")
            return None
        if start + len(values) > 256 or start < 32:
            return 2
        self.regs[start:start + len(values)] = values
        if start == 160 and len(values) == 3:
            self.serve_tile()
            log(f"unit {self.address}: {self.log_tile}")
        elif start == 176 and len(values) == 2:
            self.serve_point()
        elif start == 40 and values == [0x4550]:
            self.regs[36] = 4
            self.alert_once = True
            log(f"unit {self.address}: memory cleared")
        elif start == 35 and len(values) == 1:
            log(f"unit {self.address}: debug mode {values[0]}")
        return None

    # Confirm blocks: first register, attention bit; the signal-quality
    # block has its age first and a padding byte after its 11th byte.
    WX_BLOCKS = {"powerup": (48, 0x04), "signal": (81, 0x08), "swversion": (112, 0x10),
                 "hwversion": (128, 0x20), "module": (144, 0x40)}

    def weather_byte(self, block, k, value):
        start, bit = self.WX_BLOCKS[block]
        pos = k + 1 if block == "signal" and k >= 11 else k
        reg = start + pos // 2
        if pos % 2 == 0:
            self.regs[reg] = (self.regs[reg] & 0x00FF) | ((value & 0xFF) << 8)
        else:
            self.regs[reg] = (self.regs[reg] & 0xFF00) | (value & 0xFF)
        self.regs[32] |= 0x0001 | bit

    def set_counts(self, downriggers, probes):
        self.regs[35], self.regs[36], self.regs[37] = downriggers, 0, probes
        self.regs[368], self.regs[369] = downriggers, probes

    def target(self, k):
        b = 82 + 32 * k
        mode = self.regs[b]
        if mode == 1:
            return self.regs[b + 13]
        if mode == 2:
            return self.regs[b + 11] if self.to_lower[k] else self.regs[b + 10]
        if mode == 3:
            return max(0, min(self.regs[32] - self.regs[b + 8], self.regs[b + 12]))
        return self.regs[b + 7]

    def advance(self):
        """Moves every weight toward its target over the time since the
        last request and refreshes the status block and the probe."""
        now = time.monotonic()
        dt, self.moved_at = now - self.moved_at, now
        count = min(self.regs[35], 6)
        for k in range(count):
            b = 82 + 32 * k
            target = self.target(k)
            depth = self.depths[k]
            speed = self.regs[b + 2] if target > depth else self.regs[b + 1]
            step = 8.0 * max(1, min(speed, 5)) * dt
            depth = min(target, depth + step) if target > depth else max(target, depth - step)
            self.depths[k] = depth
            if self.regs[b] == 2 and abs(depth - target) < 0.5:
                self.to_lower[k] = not self.to_lower[k]
            self.regs[370 + 2 * k] = self.regs[b]
            self.regs[371 + 2 * k] = int(depth)
        self.regs[273:278] = [int(self.depths[0] * 10 / 4), 1850, 45, 80, 38]

    def read(self, start, count):
        if self.kind == "downrigger":
            self.advance()
        if start + count > len(self.regs):
            return None
        words = self.regs[start:start + count]
        if self.kind == "weather" and self.alert_once and start <= 36 < start + count:
            # The clear's alert state is reported once.
            self.alert_once = False
            self.regs[36] = 1
        return words

    def write(self, start, values, log):
        """None when accepted, else an exception code."""
        if start == 5 and len(values) == 1:
            if values[0] == 2 and self.programmable:
                self.program_mode, self.image, self.next_seq, self.complete = True, bytearray(), 0, False
                log(f"unit {self.address}: program mode")
                return None
            if values[0] == 1 and self.program_mode and self.complete:
                self.program_mode = False
                self.regs[2] = (self.image[0] << 8) | self.image[1]
                log(f"unit {self.address}: restarted, software version {self.regs[2]}")
                return None
        if start == 16 and self.program_mode:
            return self.block(values, log)
        if self.kind == "downrigger":
            return self.downrigger_write(start, values, log)
        if self.kind == "weather":
            return self.weather_write(start, values, log)
        if self.kind == "barometer" and start == 15 and len(values) == 1:
            self.regs[15] = (self.regs[15] & 0xFF00) | (values[0] & 0xFF)
            return None
        if start + len(values) > len(self.regs):
            return 2
        self.regs[start:start + len(values)] = values
        return None

    def downrigger_write(self, start, values, log):
        self.advance()
        if start == 7 and values == [165]:
            if self.complete:
                self.regs[2] = (self.image[0] << 8) | self.image[1]
                self.complete = False
            self.program_mode = False
            log(f"unit {self.address}: reset, software version {self.regs[2]}")
            return None
        if start == 50 and len(values) == 1:
            for k in range(min(self.regs[35], 6)):
                b = 82 + 32 * k
                if values[0] == 1:
                    self.regs[b], self.regs[b + 13] = 1, int(self.depths[k])
                else:
                    self.regs[b] = 0
            log(f"unit {self.address}: {'stop' if values[0] == 1 else 'park'} all")
            return None
        if start + len(values) > len(self.regs):
            return 2
        self.regs[start:start + len(values)] = values
        for k in range(6):
            if start <= 82 + 32 * k < start + len(values):
                log(f"unit {self.address}: downrigger {k + 1} mode {values[82 + 32 * k - start]}")
        return None

    def words(self, values):
        out = bytearray()
        for v in values:
            hi, lo = v >> 8, v & 0xFF
            out += bytes([lo, hi]) if self.little else bytes([hi, lo])
        return out

    def block(self, values, log):
        seq = values[0]
        number, last = seq & 0x7FFF, bool(seq & 0x8000)
        if number > 0 and number == self.next_seq - 1 and self.last_block:
            # The unit sends a block again when its reply came late: the
            # copy replaces the first.
            del self.image[-self.last_block:]
            self.next_seq = number
        # Block 0 sent again (its reply came late) starts the image afresh.
        if number != self.next_seq and number != 0:
            log(f"unit {self.address}: block {number} out of order (expected {self.next_seq})")
            return 3
        if number == 0:
            if len(values) != 33:
                return 3
            hi, lo = (values[2], values[1]) if self.little else (values[1], values[2])
            self.check = (hi << 16) | lo
            self.image = self.words(values[3:])
            self.last_block = 0
        else:
            self.image += self.words(values[1:])
            self.last_block = 2 * (len(values) - 1)
        self.next_seq = number + 1
        if last:
            total = (self.check + sum(self.image)) & 0xFFFFFFFF
            self.complete = total == 0
            log(f"unit {self.address}: image of {len(self.image)} bytes, check word "
                f"{'good' if self.complete else 'BAD'}, last block {number}, "
                f"sha1 {hashlib.sha1(bytes(self.image)).hexdigest()}")
            if not self.complete:
                return 4
        return None


LINK_AREAS = (  # first, last, attention register, group bit
    (65, 66, None, 0x0004),
    (816, 861, 67, 0x0008),
    (320, 357, 68, 0x0010),
    (562, 720, 69, 0x0020),
    (48, 48, 70, 0x0040),
    (1000, 4095, 70, 0x0040),
    (880, 903, 71, 0x0100),
    (800, 807, 72, 0x0400),
)


# The sensor blocks' bits in 71 and 72 by the registers written: the own
# alarm's cancel (B), its setting (B+1, B+2), the setting on the other head's
# value (B+5, B+6) and that alarm's cancel (B+7); the value (B+3, B+4)
# raises none.
SENSOR_BLOCK_BITS = (  # base, cancel, setting, remote setting, remote cancel
    (800, 0x02, 0x01, 0x20, 0x40),
    (880, 0x04, 0x01, 0x40, 0x10),
    (896, 0x08, 0x02, 0x80, 0x20),
)


# The barometer's (68) and downrigger's (69) bits by the registers written:
# each barometer setting its own bit, 331 the history clear, a block from
# 333 the trend and from 332 the samples; each downrigger configuration
# 0x0004 << n, 718 the command, 719-720 the zone alarm. A change of the
# writer's host-status barometer (0x8000) or downrigger (0x2000) bit gives
# the other head 0x4000 (on line) or 0x8000 (off line) in 68 or 69.
BAROMETER_BITS = {321: 0x0001, 320: 0x0002, 322: 0x0004, 323: 0x0004, 324: 0x0008, 325: 0x0008,
                  331: 0x0010, 326: 0x0020, 327: 0x0020, 328: 0x0040, 329: 0x0080, 330: 0x0100}


def relay_bits(start, count):
    if start == 332:
        return 0x0400
    if start == 333:
        return 0x0200
    bits = 0
    for r in range(start, start + count):
        bits |= BAROMETER_BITS.get(r, 0)
        if 562 <= r < 562 + 17 * 6:
            bits |= 0x0004 << ((r - 562) // 17)
        bits |= {718: 0x0100, 719: 0x0200, 720: 0x0200}.get(r, 0)
    return bits


def sensor_bits(start, count):
    bits = 0
    for base, q1, r1, r2, q2 in SENSOR_BLOCK_BITS:
        for r in range(start, start + count):
            bits |= {0: q1, 1: r1, 2: r1, 5: r2, 6: r2, 7: q2}.get(r - base, 0) if base <= r < base + 8 else 0
    return bits


class Link:
    """The unit-link accessory shared by two heads (0 is A, 1 is B)."""

    def __init__(self):
        self.copies = [[0] * 4096, [0] * 4096]
        self.attention = [0x8001, 0x8001]
        self.mode = [5, 5]
        self.types = [0, 1]
        self.version = 4900
        self.image = bytearray()
        self.check = 0
        self.next_seq = 0
        self.complete = False
        self.program_mode = False
        self.last_block = 0
        self.little = True
        self.address = 3
        self.nav = NavData()

    def ident(self, head, r):
        text = b"Conjunx".ljust(12, b"\0")
        if r == 0:
            return self.types[head]
        if r == 1:
            return 1
        if r == 2:
            return self.version
        if 8 <= r <= 13:
            return (text[2 * (r - 8)] << 8) | text[2 * (r - 8) + 1]
        return 0

    def read(self, head, start, count):
        if is_nav_register(start):
            return self.nav.read(head, start, count)
        if start + count > 4096:
            return None
        out = []
        for r in range(start, start + count):
            if r == 4:
                out.append(self.attention[head])
            elif 48 <= r <= 61:
                out.append(self.nav.status(r, self.copies[1 - head]))
            elif r == 64:
                out.append(self.mode[head])
            elif r < 14:
                out.append(self.ident(head, r))
            else:
                out.append(self.copies[1 - head][r])
        return out

    def raise_for(self, head, start, count):
        other = 1 - head
        for first, last, reg, bit in LINK_AREAS:
            if start <= last and start + count - 1 >= first:
                self.attention[other] |= 0x0001 | bit
                if reg in (71, 72):
                    self.copies[head][reg] |= sensor_bits(start, count)
                elif reg in (68, 69):
                    self.copies[head][reg] |= relay_bits(start, count) or 0x0001
                elif reg is not None:
                    self.copies[head][reg] |= 0x0001

    def write(self, head, start, values, log):
        if start == 5 and values == [2]:
            self.program_mode, self.image, self.next_seq, self.complete = True, bytearray(), 0, False
            log(f"link head {'AB'[head]}: program mode")
            return None
        if start == 16 and self.program_mode:
            return Unit.block(self, values, log)
        if start == 4 and len(values) == 1:
            self.attention[head] &= ~values[0] & 0xFFFF
            return None
        if start == 7 and values == [0xA5]:
            if self.complete:
                self.version = int.from_bytes(self.image[0:4], "little") & 0xFFFF
                self.complete = False
            self.program_mode = False
            self.attention[head] = 0x8001
            log(f"link head {'AB'[head]}: reset, software version {self.version}")
            return None
        if start == 47 and values == [0x8000]:
            self.copies[head] = [0] * 4096
            self.attention[head] = 0x8001
            log(f"link head {'AB'[head]}: clear all")
            return None
        if is_nav_register(start) and start >= 368:
            bit = self.nav.write(head, start, values, log)
            if bit:
                self.copies[head][70] |= bit
                self.attention[1 - head] |= 0x0041
            return None
        if start + len(values) > 4096 or start < 14:
            return 2
        if is_nav_register(start):
            bit = self.nav.write(head, start, values, log)
            if bit:
                self.copies[head][70] |= bit
                self.attention[1 - head] |= 0x0041
            return None
        if start == 52 and len(values) == 4:
            log(f"link head {'AB'[head]}: figures {values[0]} shared waypoints, {values[1]} shared routes, "
                f"{values[2]} locked waypoints, {values[3]} locked routes")
        if start <= 65 < start + len(values):
            mode = (values[65 - start] >> 1) & 7
            if 1 <= mode <= 4:
                self.mode[head] = mode
        old_status = self.copies[head][65]
        # Registers 67-72 are the head's own attention bits: a write clears.
        for i, v in enumerate(values):
            r = start + i
            if 67 <= r <= 72:
                self.copies[1 - head][r] &= ~v & 0xFFFF
            else:
                self.copies[head][r] = v
        self.raise_for(head, start, len(values))
        changed = old_status ^ self.copies[head][65]
        for bit, reg in ((0x8000, 68), (0x2000, 69)):
            if changed & bit:
                self.copies[head][reg] |= 0x4000 if self.copies[head][65] & bit else 0x8000
                self.attention[1 - head] |= 0x0001 | (0x0010 if reg == 68 else 0x0020)
        return None

    def words(self, values):
        return Unit.words(self, values)


class LinkView:
    """The link accessory as one head's bus sees it."""

    def __init__(self, link, head):
        self.link = link
        self.head = head
        self.present = True
        self.kind = "link"
        self.address = 3
        self.reset_unanswered = False

    def read(self, start, count):
        return self.link.read(self.head, start, count)

    def write(self, start, values, log):
        return self.link.write(self.head, start, values, log)


class Bus:
    def __init__(self, fd, units, logfile):
        self.fd = fd
        self.units = units
        self.faults = {}
        self.logfile = logfile
        self.framer = ModbusAsciiFramer(ServerDecoder())
        self.link = None
        self.name = ""

    def log(self, text):
        self.logfile.write(f"{time.monotonic():.3f} {self.name}{text}\n")
        self.logfile.flush()

    def packet(self, response, address):
        response.unit_id = address
        return self.framer.buildPacket(response)

    def send(self, data):
        os.write(self.fd, data)

    def take_fault(self, address):
        entry = self.faults.get(address)
        if not entry:
            return None
        kind, left = entry
        if left > 0:
            left -= 1
            if left == 0:
                del self.faults[address]
            else:
                self.faults[address] = (kind, left)
        return kind

    def serve(self, request):
        address = request.unit_id
        unit = self.units.get(address)
        fcode = request.function_code
        start = request.address
        if fcode == 3:
            what = f"unit {address} read {start}+{request.count}"
        else:
            what = f"unit {address} write {start}+{len(request.values)}"
        if unit is None or not unit.present:
            self.log(what + ": nobody")
            return
        fault = self.take_fault(address)
        exc = {"exc1": 1, "exc2": 2, "exc3": 3, "exc6": 6}.get(fault)
        if fault == "silence":
            self.log(what + ": silence")
            return
        if fcode == 16 and fault is None and getattr(unit, "reset_unanswered", False) and \
                (start, list(request.values)) == (7, [0xA5]):
            unit.write(start, list(request.values), self.log)
            self.log(what + ": restarted at once, not answered")
            return
        if fcode == 16 and fault is None:
            values = list(request.values)
            refused = "program" if (start, values) == (5, [2]) else "reset" if (start, values) == (7, [165]) else None
            refusals = getattr(unit, "refuse", {})
            if refused and refusals.get(refused, 0) > 0:
                refusals[refused] -= 1
                if refused == "reset":
                    self.log(what + ": reset refused, not answered")
                    return
                exc = 4
                self.log(what + ": program mode refused")
        if exc is None:
            if fcode == 3:
                values = unit.read(start, request.count)
                exc = 2 if values is None else None
                response = None if values is None else ReadHoldingRegistersResponse(values)
            else:
                exc = unit.write(start, list(request.values), self.log)
                response = None if exc else WriteMultipleRegistersResponse(start, len(request.values))
        if exc is not None:
            response = ExceptionResponse(fcode, exc)
        if fault == "count0":
            body = bytes([address, 3, 0])
            reply = b":" + body.hex().upper().encode() + b"%02X\r\n" % ((-sum(body)) & 0xFF)
        else:
            reply = self.packet(response, address)
        if fault == "badlrc":
            lrc = (int(reply[-4:-2], 16) + 1) & 0xFF
            reply = reply[:-4] + b"%02X\r\n" % lrc
        elif fault == "lower":
            reply = reply.lower()
        elif fault == "noise":
            reply = b"\x00#~" + reply
        elif fault == "other":
            reply = self.packet(ReadHoldingRegistersResponse([0]), (address % 30) + 1) + reply
        elif fault == "late":
            time.sleep(0.06)
        # Logged before the reply goes out: whoever reads the log once the
        # reply has arrived finds its line there.
        self.log(what + (f": exception {exc}" if exc is not None else ": answered") +
                 (f" ({fault})" if fault else ""))
        self.send(reply)

    def feed(self, data):
        requests = []
        try:
            self.framer.processIncomingPacket(data, requests.append, 0, single=True)
        except ValueError:
            # Noise left on the line (a unit's frame cut off): dropped.
            self.log("bad frame dropped")
            self.framer = ModbusAsciiFramer(ServerDecoder())
        for request in requests:
            self.serve(request)

    def command(self, line):
        words = line.split()
        if not words:
            return True
        try:
            if words[0] == "quit":
                return False
            if words[0] in ("linktype", "linkgps", "navattn", "linkmode"):
                address, unit = 3, None
            else:
                address = int(words[1])
                unit = self.units.get(address)
            if words[0] == "attention" and isinstance(unit, LinkView):
                unit.link.attention[unit.head] = int(words[2], 0)
            elif words[0] == "attention" and unit:
                unit.regs[4] = int(words[2], 0)
            elif words[0] == "unplug" and unit:
                unit.present = False
            elif words[0] == "plug" and unit:
                unit.present = True
            elif words[0] == "sample" and unit and unit.kind == "barometer":
                unit.regs[17:40] = unit.regs[16:39]
                unit.regs[16] = int(words[2], 0)
            elif words[0] == "battery" and unit and unit.kind == "barometer":
                low = 0x4000 if words[2] == "low" else 0
                unit.regs[15] = (unit.regs[15] & 0x00FF) | low
            elif words[0] == "countdown" and unit and unit.kind == "barometer":
                unit.regs[14] = int(words[2], 0)
            elif words[0] == "version" and isinstance(unit, LinkView):
                unit.link.version = int(words[2], 0)
            elif words[0] == "version" and unit:
                unit.regs[2] = int(words[2], 0)
            elif words[0] == "downriggers" and unit and unit.kind == "downrigger":
                unit.set_counts(min(int(words[2], 0), 0xFFFF), int(words[3], 0) if len(words) > 3 else unit.regs[37])
            elif words[0] == "linktype" and self.link is not None:
                self.link.types["AB".index(words[1].upper())] = int(words[2], 0)
            elif words[0] == "linkmode" and self.link is not None:
                self.link.mode["AB".index(words[1].upper())] = int(words[2], 0)
            elif words[0] == "navattn" and self.link is not None:
                head = "AB".index(words[1].upper())
                self.link.copies[1 - head][70] |= int(words[2], 0) & 0xFFFF
                self.link.attention[head] |= 0x0041
            elif words[0] == "linkgps" and self.link is not None:
                bit = 0x4000 if words[1] == "on" else 0x8000
                for head in (0, 1):
                    self.link.copies[1 - head][67] |= bit
                    self.link.attention[head] |= 0x0009
            elif words[0] == "wx" and unit and unit.kind == "weather":
                field = {"attention": 32, "connection": 33, "signal": 34, "debug": 35, "alert": 36,
                         "age": 37}[words[2]]
                unit.regs[field] = int(words[3], 0) & 0xFFFF
                if field == 36:
                    unit.alert_once = False
            elif words[0] == "wxbyte" and unit and unit.kind == "weather" and len(words) > 4:
                for i, v in enumerate(words[4:]):
                    unit.weather_byte(words[2], int(words[3], 0) + i, int(v, 0))
            elif words[0] == "swxa" and unit and unit.kind == "weather":
                unit.regs[33] = SWXA_CONNECTION[int(words[2], 0)]
            elif words[0] == "refuse" and unit and words[2] in unit.refuse:
                unit.refuse[words[2]] = int(words[3], 0)
            elif words[0] == "nodata" and unit and unit.kind == "weather" and len(words) == 5:
                tile = (int(words[2]), int(words[3]))
                if words[4] == "on":
                    unit.nodata_tiles.add(tile)
                else:
                    unit.nodata_tiles.discard(tile)
            elif words[0] == "nodata" and unit and unit.kind == "weather":
                unit.nodata = words[2] == "on"
            elif words[0] == "advisory" and unit and unit.kind == "weather":
                unit.advisories[cell_of(words[2], words[3])] = int(words[4], 0) & 0xFF
            elif words[0] == "sky" and unit and unit.kind == "weather" and words[2] in ("moving", "still", "clear"):
                unit.sky = words[2]
            elif words[0] == "cell" and unit and unit.kind == "weather":
                lat16, lon16 = cell_of(words[2], words[3])
                off = words[4] == "off"
                n = int(words[5 if off else 6], 0) if len(words) > (5 if off else 6) else 1
                if not 1 <= n <= 64:
                    raise ValueError(n)
                values = None if off else (int(words[4], 0) & 0xFFFF, int(words[5], 0) & 0xFFFF)
                for i in range(n):
                    for j in range(n):
                        if off:
                            unit.cells.pop((lat16 - i, lon16 + j), None)
                        else:
                            unit.cells[(lat16 - i, lon16 + j)] = values
            elif words[0] == "fault":
                if words[2] == "clear":
                    self.faults.pop(address, None)
                else:
                    self.faults[address] = (words[2], int(words[3]) if len(words) > 3 else 1)
            self.log("command: " + line.strip())
        except (IndexError, ValueError, AttributeError, KeyError):
            self.log("bad command: " + line.strip())
        return True


def place_positions():
    """The 156 places at the unit's own positions of them (latitude,
    longitude), read from its table in source/weather/satwx_places.inc."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source", "weather", "satwx_places.inc")
    out = []
    for line in open(path):
        text = line.strip()
        if text.startswith("{"):
            lat, lon = text[1:text.index("}")].split(",")
            out.append((float(lat), float(lon)))
    return out[:156]


def place_record(i, lat, lon):
    """Place i's 28 bytes: its location in 1/32 degree from 73 N, 180 W, its
    id, a valid day, and current weather and six forecast periods that
    follow the id (so that every table entry is met across the places)."""
    south = max(0, min(64 * 32 - 1, round((73 - lat) * 32)))
    east = max(0, min(128 * 32 - 1, round((lon + 180) * 32)))
    frac = south % 32
    location = [east // 32, ((frac >> 2) << 5) | (east % 32), (south // 32) | ((frac & 3) << 6)]
    current = [i & 0xFF, 1 + i % 28 | ((i >> 8) & 1) << 5, 40 + i % 50, 30 + i % 40, i % 4,
               (i % 8) | (1 + i % 3) << 3, 1 + i % 5 | (i % 14) << 4]
    forecast = []
    for k in range(6):
        forecast += [55 + (i + 7 * k) % 40, (i + k) % 7 | ((i + k) % 4) << 3 | (1 + (i + k) % 5) << 5,
                     (1 + i + k) % 15 | ((i + 3 * k) % 8) << 4 | (0x80 if (i + k) % 3 == 0 else 0)]
    return bytes(location + current + forecast)


def cell_of(lat, lon):
    """The cell (1/16 degrees: north edge, west edge) holding a position."""
    return math.ceil(float(lat) * 16), math.floor(float(lon) * 16)


def read_script(path):
    """A script's commands as (seconds, line), earliest first."""
    out = []
    for line in open(path):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        at, _, command = text.partition(" ")
        out.append((float(at), command.strip()))
    return sorted(out, key=lambda c: c[0])


def port_of(ports_file):
    """Port 1's far end in a unit's serial_ports file."""
    if not ports_file:
        return None
    for line in open(ports_file):
        fields = line.split()
        if len(fields) >= 3 and fields[0] == "1":
            return fields[2]
    return None


def open_port(port):
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", help="the far end of the accessory port")
    parser.add_argument("--ports", help="the unit's serial_ports file (port 1's far end is taken)")
    parser.add_argument("--unit", action="append", default=[], help="ADDR:KIND[:NAME]")
    parser.add_argument("--log", help="request log (default: standard error)")
    parser.add_argument("--version", action="append", default=[], help="ADDR:N, a unit's software version")
    parser.add_argument("--link-port", help="head B's accessory port: the unit-link accessory joins the heads")
    parser.add_argument("--link-ports", help="head B's serial_ports file")
    parser.add_argument("--link-version", type=lambda v: int(v, 0),
                        help="the software version the unit-link accessory reports until its first download "
                             "(4900 unless told; an older one has head A reprogram it)")
    parser.add_argument("--link-reset-unanswered", action="store_true",
                        help="the unit-link accessory restarts on a reset write without answering it")
    parser.add_argument("--script", help="commands in time: SECONDS COMMAND a line")
    args = parser.parse_args()
    port = args.port or port_of(args.ports)
    if port is None:
        parser.error("no port: give --port or --ports")
    port_b = args.link_port or port_of(args.link_ports)
    units = {}
    for spec in args.unit:
        parts = spec.split(":", 2)
        address = int(parts[0])
        if not 1 <= address <= 30 or parts[1] not in KINDS:
            parser.error(f"bad unit {spec}")
        units[address] = Unit(address, parts[1], parts[2] if len(parts) > 2 else None)
    versions = dict(tuple(int(v, 0) for v in spec.split(":")) for spec in args.version)
    for address, version in versions.items():
        if address not in units and not (address == 3 and (args.link_port or args.link_ports)):
            parser.error(f"no unit at {address}")
        if address in units:
            units[address].regs[2] = version
    logfile = open(args.log, "a") if args.log else sys.stderr
    buses = {}
    fd = open_port(port)
    bus = Bus(fd, units, logfile)
    buses[fd] = bus
    if port_b:
        link = Link()
        link.version = versions.get(3, link.version)
        if args.link_version is not None:
            link.version = args.link_version
        units[3] = LinkView(link, 0)
        fd_b = open_port(port_b)
        buses[fd_b] = Bus(fd_b, {3: LinkView(link, 1)}, logfile)
        for view in (units[3], buses[fd_b].units[3]):
            view.reset_unanswered = args.link_reset_unanswered
        for b, name in ((bus, "A: "), (buses[fd_b], "B: ")):
            b.link, b.name = link, name
    for b in buses.values():
        b.log("bus simulator on " + (port if b is bus else port_b) + ": " +
              ", ".join(f"{a} {u.kind}" for a, u in sorted(b.units.items())))
    inputs = list(buses) + [sys.stdin.fileno()]
    running = True
    pending = b""
    script = read_script(args.script) if args.script else []
    began = time.monotonic()
    while running:
        while script and time.monotonic() - began >= script[0][0]:
            running = bus.command(script.pop(0)[1] + "\n") and running
        if not running:
            break
        wait = max(0.0, script[0][0] - (time.monotonic() - began)) if script else None
        ready, _, _ = select.select(inputs, [], [], wait)
        for f in ready:
            if f in buses:
                try:
                    data = os.read(f, 4096)
                except OSError:
                    running = False
                    break
                buses[f].feed(data)
            else:
                # Commands are read as they come, several lines at once at
                # times: a buffered readline would keep the later ones from
                # select's sight.
                chunk = os.read(f, 4096)
                if not chunk:
                    inputs.remove(f)
                pending += chunk
                lines = pending.split(b"\n")
                pending = lines.pop()
                if not all(bus.command(line.decode(errors="replace") + "\n") for line in lines):
                    running = False


if __name__ == "__main__":
    main()
