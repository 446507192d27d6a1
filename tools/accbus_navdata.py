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
tables (held + 1 here: the tables are packed), 58-61 0 (no tracking).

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
which the link never sees. The hash, slot, position and tracking tables
from 4096 on are not simulated.
"""

MAX_WAYPOINTS = 2950
MAX_ROUTES = 50
ROUTE_BASES = {384: 0x0100, 416: 0x0200, 448: 0x0400, 496: 0x0800, 528: 0x1000}
WINDOW_BITS = {368: 0x8000, 369: 0x0001, 370: 0x0002, 371: 0x0004, 372: 0x0008, 373: 0x0010,
               374: 0x0020, 375: 0x0040, 376: 0x2000, 377: 0x4000}


def is_nav_register(start):
    return 368 <= start <= 377 or 384 <= start < 560


def is_status_register(start, count):
    return start <= 61 and start + count - 1 >= 48


class NavData:
    def __init__(self):
        self.seq = 0
        self.waypoints = []
        self.routes = []  # (header, [point blocks])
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
            return len(self.waypoints) + 1
        if r == 57:
            return len(self.routes) + 1
        if 58 <= r <= 61:
            return 0
        return copies_other[r]

    def changed(self):
        self.seq = (self.seq + 1) & 0xFFFFFFFF

    def read(self, head, start, count):
        writer = 1 - head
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
            if start == 369 and block not in self.waypoints and held < MAX_WAYPOINTS:
                self.waypoints.append(block)
                self.changed()
            elif start == 371 and block in self.waypoints:
                self.waypoints.remove(block)
                self.changed()
            self.windows[head][start] = self.seq_words() + [len(self.waypoints)] + list(values[15:17]) + block
            log(f"link head {'AB'[head]}: waypoint {'added' if start == 369 else 'deleted'}, "
                f"{len(self.waypoints)} held")
        elif start == 370:
            if len(values) < 30:
                return 0
            after = list(values[15:30])
            if block in self.waypoints:
                self.waypoints[self.waypoints.index(block)] = after
            elif after not in self.waypoints:
                self.waypoints.append(after)
            self.changed()
            self.windows[head][start] = self.seq_words() + [len(self.waypoints)] + block + after
        elif start == 376:
            if values[0] == 2:
                self.waypoints, self.routes = [], []
                self.changed()
                log(f"link head {'AB'[head]}: all shared data deleted")
            self.windows[head][start] = list(values[:1])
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
                self.routes.append(new)
            self.changed()
            return
        route = (first, self.points(msgs, 1, last))
        if base == 384 and route not in self.routes and len(self.routes) < MAX_ROUTES:
            self.routes.append(route)
            self.changed()
        elif base == 496 and route in self.routes:
            self.routes.remove(route)
            self.changed()
        log(f"link head {'AB'[head]}: route message sequence at {base} of {len(route[1])} points, "
            f"{len(self.routes)} routes held")
