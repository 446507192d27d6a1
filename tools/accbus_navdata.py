"""The navigation-data area of the simulated unit-link accessory (the link),
used by accbus-sim.py. These are the rules the simulated link follows; the
heads rely only on the registers, so where the real accessory's inner
working is unknown these rules are this simulator's own.

The link keeps one list of shared waypoints (up to 2950, each the 15
registers of a waypoint block) and one of shared routes (up to 50, each a
14-register header and the blocks of its points), and a data-base sequence
number that every change of those lists steps by one (from 0).

Registers 48-61, read by either head: 48-49 the sequence number (high word
first), 50 waypoints held, 51 routes held, 52-55 the other head's four
figures as that head last wrote them (shared waypoints, shared routes,
locked waypoints, locked routes), 56 and 57 the sizes of the per-slot
tables (below), 58-61 the tracked counts (below).

A head's change is written into a window, and the link hands it to the
other head: it keeps what the other head will read there, sets the change's
bit in the writer's register 70 (which the other head reads) and 0x0041 in
the other head's attention word (register 4). The other head clears the bit
by writing it to 70.

    368  1 register, navigation command           bit 0x8000
    369  17 written (block, shared and locked     bit 0x0001; the waypoint
         counts), 20 read (sequence number,       is added to the list
         waypoints held, the writer's counts,     unless an equal block is
         block)                                   there already
    370  30 written (before, after), 33 read      bit 0x0002; the block
         (sequence number, held, before, after)   before is replaced by the
                                                  one after, or it is added
    371  as 369                                   bit 0x0004; an equal block
                                                  is removed
    372  target, 373 grid, 374 travel: 15 both    bits 0x0008, 0x0010, 0x0020
    375  17 written, 15 read (the block)          bit 0x0040
    376  delete command (2: all shared data)      bit 0x2000; with 2 both
                                                  lists are emptied
    377  synchronisation command                  bit 0x4000

Routes travel as numbered messages at base + m (384 added, 416 edited, 448
modified, 496 deleted, 528 travelled): message 0 the header (17 registers,
31 with the header of the route before and after a change), messages 1 to
L - 1 the points (3 + 15 per point), L the trailer (7 written). The change
is taken when the trailer is written: an added route is listed unless an
equal one is there; an edited route's header and a modified route's header
and points replace those of the equal route before the change (or it is
listed); a deleted route is removed; a travelled route is not kept. Then
the change's bit is raised (0x0100, 0x0200, 0x0400, 0x0800, 0x1000). The
other head reads the messages as written, except the trailer, which it
reads as 11 registers: number, L, 0, the sequence number, waypoints and
routes held, and the writer's four counts of its written trailer.

Routes are matched by their header and the blocks of their points, never
by a hash: a route's hash on a head is made of that head's own waypoint ids,
which the link never sees.

Positions and slots. The lists are kept in the order the items came; an
item's list position n counts from 1. Each item also has a slot (waypoints
0-2949, routes 0-49): the lowest slot free when it came, kept until it
leaves. Registers 56 and 57 give the sizes of the per-slot tables (the
highest slot in use or carrying a tracking flag + 1).

    4096 + n        waypoint at position n: 15 read (its block); writing
                    n there removes it
    8192 + 32 n + m route at position n, message m read as the other
                    head reads route messages; writing n at 8192 + 32 n
                    removes it
    12288 + s       waypoint in slot s, as at 4096 + n; writing s removes
    16384 + 32 s + m  route in slot s, as at 8192 + 32 n; writing s at
                    16384 + 32 s removes
    20480 + s       waypoint tracking flag of slot s, 24320 + s route
                    tracking flag (0 untouched, 1 added, 2 removed,
                    8 held)
    24576 + s       waypoint hash of slot s, 28416 + s route hash: read as
                    0 (the link computes no hashes: it answers every hash
                    0, so a head finds no item by its hash and falls back
                    to comparing the items by content)

A removal of an empty position or slot changes nothing. Removals through
positions renumber the positions after it, so a head empties a list from
its last position down.

A slot removed while tracking is on keeps what it held, read through its
slot (12288 + s, 16384 + 32 s + m) as before, so that the other head can
find the item it must remove; no item takes such a slot until tracking is
switched on again or the flags are cleared.

Synchronisation commands (377, written by the head running a run): 1
tracking on (every slot held is flagged 8, the counts 58-61 are cleared);
2 tracking off; 3 the flags cleared (the run is settled without the other
head); 4 the flags kept for the other head, whose bit 0x4000 is raised (it
reads 377 and takes the changes in a tracked run); 5 the other head's
synchronisation view cancelled (bit 0x4000 only). While tracking is on,
an added item's slot is flagged 1 and a removed one's 2, and 58-61 count
the waypoints added, the routes added, the waypoints removed and the
routes removed. An item written (369, 384) while an equal one is held
flagged 8 is not added again: that slot is flagged 1 instead (uncounted),
so that a head that writes all it keeps and then removes every slot still
flagged 8 ("Keep Data on this Unit") keeps on the link what both held.

Delete command (376): 2 removes every waypoint and route (the link holds
only shared items), and is handed to the other head (bit 0x2000), which
deletes its own shared items; 1 and 3 are only handed on.
"""

MAX_WAYPOINTS = 2950
MAX_ROUTES = 50
ROUTE_BASES = {384: 0x0100, 416: 0x0200, 448: 0x0400, 496: 0x0800, 528: 0x1000}
WINDOW_BITS = {368: 0x8000, 369: 0x0001, 370: 0x0002, 371: 0x0004, 372: 0x0008, 373: 0x0010,
               374: 0x0020, 375: 0x0040, 376: 0x2000, 377: 0x4000}


REG_LIST_WAYPOINTS = 4096
REG_LIST_ROUTES = 8192
REG_SLOT_WAYPOINTS = 12288
REG_SLOT_ROUTES = 16384
REG_WAYPT_TRACKING = 20480
REG_ROUTE_TRACKING = 24320
REG_WAYPT_HASHES = 24576
REG_ROUTE_HASHES = 28416
REG_END = 28416 + MAX_ROUTES


def is_nav_register(start):
    return 368 <= start <= 377 or 384 <= start < 560 or REG_LIST_WAYPOINTS <= start < REG_END


def is_status_register(start, count):
    return start <= 61 and start + count - 1 >= 48


class NavData:
    def __init__(self):
        self.seq = 0
        self.waypoints = []
        self.routes = []  # (header, [point blocks])
        self.wslots = []  # the slot of each waypoint, by position
        self.rslots = []
        self.tracking = False
        self.wflags = {}  # tracking flags by slot
        self.rflags = {}
        self.tracked = [0, 0, 0, 0]  # waypoints, routes added; waypoints, routes removed
        self.wremoved = {}  # what a slot flagged removed held, by slot
        self.rremoved = {}
        self.windows = [{}, {}]  # what the other head reads, by writer
        self.messages = [{}, {}]  # route messages being written, by writer and base
        self.read_messages = [{}, {}]  # route messages the other head reads
        self.trailers = [{}, {}]

    def seq_words(self):
        return [(self.seq >> 16) & 0xFFFF, self.seq & 0xFFFF]

    def status(self, r, copies_other):
        if r in (48, 49):
            return self.seq_words()[r - 48]
        if r == 50:
            return len(self.waypoints)
        if r == 51:
            return len(self.routes)
        if r == 56:
            return self.table_size(self.wslots, self.wflags)
        if r == 57:
            return self.table_size(self.rslots, self.rflags)
        if 58 <= r <= 61:
            return self.tracked[r - 58]
        return copies_other[r]

    @staticmethod
    def table_size(slots, flags):
        """The highest slot held or flagged + 1: a removed slot stays in the
        table until the flags are cleared, so that the other head reads it
        even when nothing is held above it."""
        used = set(slots) | {s for s, f in flags.items() if f}
        return max(used) + 1 if used else 0

    def changed(self):
        self.seq = (self.seq + 1) & 0xFFFFFFFF

    @staticmethod
    def free_slot(used, most):
        taken = set(used)
        return next(s for s in range(most) if s not in taken)

    def add_waypoint(self, block):
        slot = self.free_slot(self.wslots + list(self.wremoved), MAX_WAYPOINTS)
        self.waypoints.append(block)
        self.wslots.append(slot)
        self.flag(self.wflags, slot, 1, 0)
        self.changed()

    def remove_waypoint_at(self, i):
        slot = self.wslots.pop(i)
        if self.tracking:
            self.wremoved[slot] = self.waypoints[i]
        del self.waypoints[i]
        self.flag(self.wflags, slot, 2, 2)
        self.changed()

    def add_route(self, route):
        slot = self.free_slot(self.rslots + list(self.rremoved), MAX_ROUTES)
        self.routes.append(route)
        self.rslots.append(slot)
        self.flag(self.rflags, slot, 1, 1)
        self.changed()

    def remove_route_at(self, i):
        slot = self.rslots.pop(i)
        if self.tracking:
            self.rremoved[slot] = self.routes[i]
        del self.routes[i]
        self.flag(self.rflags, slot, 2, 3)
        self.changed()

    def written_again(self, items, slots, flags, item):
        """While tracking, the first equal item still flagged held takes
        the write: its slot is flagged 1. False when there is none."""
        if not self.tracking:
            return False
        for i, held in enumerate(items):
            if held == item and flags.get(slots[i]) == 8:
                flags[slots[i]] = 1
                return True
        return False

    def flag(self, flags, slot, value, count):
        if self.tracking:
            flags[slot] = value
            self.tracked[count] += 1

    def route_messages(self, route):
        """The messages of a listed route as a head reads them."""
        header, points = route
        last = (len(points) + 5) // 6 + 1
        msgs = {0: [0, last, 0] + list(header)}
        for m in range(1, last):
            part = points[(m - 1) * 6:m * 6]
            msgs[m] = [m, last, len(part)] + [v for b in part for v in b]
        msgs[last] = [last, last, 0] + self.seq_words() + [len(self.waypoints), len(self.routes), 0, 0, 0, 0]
        return msgs

    def table_read(self, start, count):
        """Registers from 4096 on."""
        if start >= REG_WAYPT_HASHES:
            return [0] * count
        if start >= REG_ROUTE_TRACKING:
            return [self.rflags.get(start - REG_ROUTE_TRACKING + i, 0) for i in range(count)]
        if start >= REG_WAYPT_TRACKING:
            return [self.wflags.get(start - REG_WAYPT_TRACKING + i, 0) for i in range(count)]
        if start >= REG_SLOT_ROUTES or REG_LIST_ROUTES <= start < REG_SLOT_WAYPOINTS:
            by_slot = start >= REG_SLOT_ROUTES
            k, m = divmod(start - (REG_SLOT_ROUTES if by_slot else REG_LIST_ROUTES), 32)
            i = self.rslots.index(k) if by_slot and k in self.rslots else (k - 1 if not by_slot else -1)
            if 0 <= i < len(self.routes):
                return self.route_messages(self.routes[i]).get(m, [])[:count]
            if by_slot and k in self.rremoved:
                return self.route_messages(self.rremoved[k]).get(m, [])[:count]
            return []
        by_slot = start >= REG_SLOT_WAYPOINTS
        k = start - (REG_SLOT_WAYPOINTS if by_slot else REG_LIST_WAYPOINTS)
        i = self.wslots.index(k) if by_slot and k in self.wslots else (k - 1 if not by_slot else -1)
        if 0 <= i < len(self.waypoints):
            return list(self.waypoints[i][:count])
        return list(self.wremoved[k][:count]) if by_slot and k in self.wremoved else []

    def table_write(self, head, start, values, log):
        """A removal through a position or a slot; other writes are ignored."""
        who = f"link head {'AB'[head]}"
        if REG_LIST_WAYPOINTS < start < REG_LIST_ROUTES and 1 <= start - REG_LIST_WAYPOINTS <= len(self.waypoints):
            self.remove_waypoint_at(start - REG_LIST_WAYPOINTS - 1)
            log(f"{who}: waypoint at position {start - REG_LIST_WAYPOINTS} removed, {len(self.waypoints)} held")
        elif REG_LIST_ROUTES <= start < REG_SLOT_WAYPOINTS and (start - REG_LIST_ROUTES) % 32 == 0:
            n = (start - REG_LIST_ROUTES) // 32
            if 1 <= n <= len(self.routes):
                self.remove_route_at(n - 1)
                log(f"{who}: route at position {n} removed, {len(self.routes)} held")
        elif REG_SLOT_WAYPOINTS <= start < REG_SLOT_ROUTES and start - REG_SLOT_WAYPOINTS in self.wslots:
            self.remove_waypoint_at(self.wslots.index(start - REG_SLOT_WAYPOINTS))
            log(f"{who}: waypoint in slot {start - REG_SLOT_WAYPOINTS} removed, {len(self.waypoints)} held")
        elif REG_SLOT_ROUTES <= start < REG_WAYPT_TRACKING and (start - REG_SLOT_ROUTES) % 32 == 0:
            s = (start - REG_SLOT_ROUTES) // 32
            if s in self.rslots:
                self.remove_route_at(self.rslots.index(s))
                log(f"{who}: route in slot {s} removed, {len(self.routes)} held")

    def sync_command(self, head, command, log):
        """Returns the bit to raise for the other head, or 0."""
        who = f"link head {'AB'[head]}"
        if command == 1:
            self.tracking = True
            self.wremoved, self.rremoved = {}, {}
            self.wflags = {s: 8 for s in self.wslots}
            self.rflags = {s: 8 for s in self.rslots}
            self.tracked = [0, 0, 0, 0]
            log(f"{who}: tracking on")
        elif command == 2:
            self.tracking = False
            log(f"{who}: tracking off")
        elif command == 3:
            self.wflags, self.rflags = {}, {}
            self.wremoved, self.rremoved = {}, {}
        elif command == 4:
            log(f"{who}: tracked run asked of the other head")
            return WINDOW_BITS[377]
        elif command == 5:
            return WINDOW_BITS[377]
        return 0

    def read(self, head, start, count):
        writer = 1 - head
        if start >= REG_LIST_WAYPOINTS:
            out = self.table_read(start, count)
            return out + [0] * (count - len(out))
        if start in WINDOW_BITS:
            out = list(self.windows[writer].get(start, []))
        else:
            base = max(b for b in ROUTE_BASES if b <= start)
            m = start - base
            if m in self.trailers[writer].get(base, {}):
                out = self.trailers[writer][base][m]
            else:
                out = list(self.read_messages[writer].get(base, {}).get(m, []))
        out = out[:count]
        return out + [0] * (count - len(out))

    def write(self, head, start, values, log):
        """Returns the bit to raise for the other head, or 0."""
        if start >= REG_LIST_WAYPOINTS:
            self.table_write(head, start, values, log)
            return 0
        if start in WINDOW_BITS:
            return self.window_write(head, start, values, log)
        base = max(b for b in ROUTE_BASES if b <= start)
        m = start - base
        if len(values) < 3:
            return 0
        msgs = self.messages[head].setdefault(base, {})
        if m == 0:
            msgs.clear()
        msgs[m] = list(values)
        last = values[1]
        if m == 0 or m != last:
            return 0
        self.take_route(head, base, msgs, log)
        self.read_messages[head][base] = dict(msgs)
        trailer = msgs[m]
        self.trailers[head][base] = {m: [m, last, 0] + self.seq_words() +
                                     [len(self.waypoints), len(self.routes)] + list(trailer[3:7])}
        return ROUTE_BASES[base]

    def window_write(self, head, start, values, log):
        block = list(values[:15])
        held = len(self.waypoints)
        if start in (369, 371):
            if len(values) < 17:
                return 0
            if start == 369 and self.written_again(self.waypoints, self.wslots, self.wflags, block):
                pass
            elif start == 369 and block not in self.waypoints and held < MAX_WAYPOINTS:
                self.add_waypoint(block)
            elif start == 371 and block in self.waypoints:
                self.remove_waypoint_at(self.waypoints.index(block))
            self.windows[head][start] = self.seq_words() + [len(self.waypoints)] + list(values[15:17]) + block
            log(f"link head {'AB'[head]}: waypoint {'added' if start == 369 else 'deleted'}, "
                f"{len(self.waypoints)} held")
        elif start == 370:
            if len(values) < 30:
                return 0
            after = list(values[15:30])
            if block in self.waypoints:
                self.waypoints[self.waypoints.index(block)] = after
            elif after not in self.waypoints and len(self.waypoints) < MAX_WAYPOINTS:
                self.add_waypoint(after)
            self.changed()
            self.windows[head][start] = self.seq_words() + [len(self.waypoints)] + block + after
        elif start == 376:
            if values[0] == 2:
                while self.routes:
                    self.remove_route_at(len(self.routes) - 1)
                while self.waypoints:
                    self.remove_waypoint_at(len(self.waypoints) - 1)
                self.changed()
                log(f"link head {'AB'[head]}: all shared data deleted")
            self.windows[head][start] = list(values[:1])
        elif start == 377:
            self.windows[head][start] = list(values[:1])
            return self.sync_command(head, values[0], log)
        else:
            self.windows[head][start] = list(values[:15] if 372 <= start <= 375 else values[:1])
        return WINDOW_BITS[start]

    @staticmethod
    def points(msgs, first, last):
        out = []
        for m in range(first, last):
            v = msgs.get(m, [0, 0, 0])
            for k in range(v[2]):
                out.append(list(v[3 + 15 * k:18 + 15 * k]))
        return out

    def take_route(self, head, base, msgs, log):
        header0 = msgs.get(0, [0] * 31)
        last = header0[1]
        first = list(header0[3:17])
        count_before = ((first[0] << 16) | first[1]) & 0xFFFF
        if base in (416, 448):
            after = list(header0[17:31])
            split = 1 + (count_before + 5) // 6
            before_points = self.points(msgs, 1, split)
            old = (first, before_points)
            new = (after, before_points if base == 416 else self.points(msgs, split, last))
            if old in self.routes:
                self.routes[self.routes.index(old)] = new
            elif new not in self.routes and len(self.routes) < MAX_ROUTES:
                self.add_route(new)
            self.changed()
            return
        route = (first, self.points(msgs, 1, last))
        if base == 384 and self.written_again(self.routes, self.rslots, self.rflags, route):
            pass
        elif base == 384 and route not in self.routes and len(self.routes) < MAX_ROUTES:
            self.add_route(route)
        elif base == 496 and route in self.routes:
            self.remove_route_at(self.routes.index(route))
        log(f"link head {'AB'[head]}: route message sequence at {base} of {len(route[1])} points, "
            f"{len(self.routes)} routes held")
