#!/usr/bin/python3
"""Trolling-motor autopilot simulator: the far end of the unit's autopilot
link, for tests and hand runs.

It finds the unit by a service-location request for
"service:Keelar.strelmon" sent to the unit's service-location port, asks
for the service's attributes, connects to the advertised address and
port, registers with a protocol version, answers the unit's motor
initialisation, authenticates with the link secret (checking the unit's
response and its +1) and then reports its status every second. Messages
are encoded here field by field (72-byte message header, little-endian
bodies, each record led by its version word 1); the enciphered command
envelope is AES-128 in cipher-block chaining (python3-cryptography).

    keelar-sim.py --unit ADDR --slp-port PORT [--bind ADDR] [--version 2.1|2.2]
                  [--motor-state N] [--log FILE]
                  [--controller-version N] [--remote-version N]
                  [--update-end ack|nak] [--update-wait]

Software update: with --controller-version or --remote-version (x 1000) it
answers the unit's version questions for that part by itself. Asked by
the unit to load a file (SWUPDATE 1 C|R with the port), it connects to that
port of the unit and takes the image as the accessory does: 12-byte
messages (4 bytes flag, id, file code, U16 version, U32 length,
little-endian), CONNECT and its ACK, WANT_SW with its version, SEND_SW
answered ACK, the image in 512-byte pieces each answered ACK (with
--update-wait a WAIT goes before the second piece's ACK), END_OF_FILE
answered by --update-end (default ack). After an ACK it takes the image's
version (after "@V@e@r@" and a zero byte in its first 512 bytes) as its own.
It logs "update: connected", "update: image of N bytes for C, version V",
"update: end answered ack|nak".

The secret is TESSIX_AUTOPILOT_LINK_SECRET (64 hex digits) or the built-in
test value, as in the unit. Commands on standard input, one a line:

    silence | talk            stop or resume the status reports
    thrust N | prop 0|1       thrust steps (0.5 each) and propeller of the reports
    status-change C P         a status change (C in bits 16-31, P in 0-15)
    ext-status                an extended status (propeller, thrust)
    screenshot LEN [FROM-TO]...  start an image of LEN bytes (byte i is 7 i), send the
                              chunks [FROM, TO), then end it
    version C|R N             answer of a software version (x 1000)
    command N [P]             an enciphered command to the unit
    store-track NAME N [WORDS]   a recorded track of N points (point i at 45 N + 400 i,
                              93 W + 600 i, degrees x 6,000,000) to be stored; WORDS
                              overrides the count of point words it claims
    upload-track NAME N       the same as an upload
    delete-track NAME N       asks the unit to delete that track
    get-track I               asks for the recorded track of index I (token's u16Index)
    follow-track NAME N FLAGS announces that it follows that track (flags: bit 0 toward
                              its start, 0x4000 a navigation under way, 0x5000 a
                              recording under way)
    start-recording NAME      announces a recording starting at 45 N 93 W
    hold NAME KIND ICON LAT [FLAGS]  holds position at (LAT, 93 W), LAT in degrees, with a
                              waypoint record of that kind and icon (flags: 0x200 the hold
                              pauses a navigation, 0x4000 announced again); the answer is
                              logged "received START_SV_ACK NAME result R"
    go-hold NAME KIND ICON LAT [FLAGS]  goes to (LAT, 93 W) to hold position there (flags:
                              0x4000 announced again); logged "received GOTO_SV_ACK NAME
                              result R"
    query-tracks RANGE LAT    asks for the recorded tracks within RANGE of (LAT, 93 W),
                              LAT in degrees; logged "received STERNIX_LIST N NAME@INDEX/FEET..."
    quit

Recorded tracks travel in the envelope. A track sent is logged "sent track
NAME N points hash 0xH" (H the CRC-32/MPEG-2 of its point words, each fed
most significant byte first, python3-crcmod); a track received as
"received NAME_OF_ID flags F type T name NAME points N hash 0xH uid 0xU"
and, when its points are the simulator's own, "points within D of those
sent" (D the largest difference of a coordinate).

Export and delete: the command to erase its data (27) is answered by
status change 28; a waypoint or recorded track to store is logged
"received STORE_WAYPOINT NAME" (or as a track above) and acknowledged
with result 1; a waypoint or track id marked for deletion is logged
"received MARKFOR_WAYPOINT NAME" or "received MARKFOR_ST_UID 0xU" and
acknowledged. A route to follow is logged "received FOLLOW_ROUTE NAME
flags F target T points N: NAME..." (its points' names in order).

The start-up configuration is logged "received STARTUP_CONFIG N: KEY=VALUE
..." and answered 1.

Everything received is logged one line each, e.g. "received REGISTER_ACK
0x0202", "received COMMAND 56 0 0", "received CONFIG_ITEM IPNE 1", and the steps as "discovered URL",
"attributes (SupportsAltovar=true)", "authenticated".
"""
import argparse
import os
import select
import socket
import struct
import sys
import threading
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

try:
    import crcmod.predefined

    _MPEG2 = crcmod.predefined.mkCrcFun("crc-32-mpeg")
except ImportError:  # the same by hand
    def _MPEG2(data):
        crc = 0xFFFFFFFF
        for byte in data:
            crc ^= byte << 24
            for _ in range(8):
                crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
        return crc

SIGNATURE = 0x47534D47
HEADER = 72
PORT = 50944

NAMES = {
    0x000001: "STATUS", 0x1C0002: "REGISTER_ACK", 0x1C0023: "STATUS_ACK", 0x1C0025: "ACK",
    0x1C0027: "COMMAND", 0x1C0029: "SWUPDATE", 0x1C0030: "START_UPLOAD_ACK", 0x1C003C: "CONFIG_ITEM",
    0x1C003E: "AUTH", 0x1C0060: "NAME_CHANGE", 0x1C0064: "MOTOR_INIT", 0x1C0067: "EXT_STATUS_ACK",
    0x1C000A: "STERNIX_DATA", 0x1C002F: "UPLOAD_ST_ACK", 0x1C0035: "DELETE_STERNIX_ACK",
    0x1C0055: "STORE_STERNIX_ACK", 0x1C0056: "FOLLOW_STERNIX", 0x1C0057: "FOLLOW_STERNIX_ACK",
    0x1C0059: "DELETE_STERNIX", 0x1C005D: "STERNIX_LIST", 0x1C0012: "START_SV_ACK", 0x1C0014: "GOTO_SV_ACK", 0x1C004F: "GOTO_WAYPOINT", 0x1C0052: "DELETE_WAYPOINT",
}
# Export, multiple delete and routes.
NAMES.update({0x1C004B: "STORE_WAYPOINT", 0x1C0054: "STORE_STERNIX", 0x1C0062: "MARKFOR_WAYPOINT",
              0x1C004A: "MARKFOR_ST_UID", 0x1C005E: "FOLLOW_ROUTE"})
# The messages that carry a recorded-track record in the envelope.
TRACK_IDS = (0x1C000A, 0x1C002F, 0x1C0035, 0x1C0054, 0x1C0055, 0x1C0056, 0x1C0057, 0x1C0059)


def track_words(n, shift=0):
    words = []
    for i in range(n):
        words += [-93 * 6000000 + 600 * i + shift, 45 * 6000000 + 400 * i + shift]
    return words


def points_hash(words):
    return _MPEG2(b"".join(struct.pack(">i", w) for w in words))


def track_record(name, words, claimed=None, flags=0):
    """GMSG_KELR_U_STERNIX: version 1, flags, name (12 UTF-16), ids, time,
    segment, type, status, distance, bearing, length, last used, style,
    colour, closest point, origin, then the point words with their count."""
    uname = name.encode("utf-16-le")[:24].ljust(24, b"\0")
    body = struct.pack("<II", 1, flags) + uname
    body += struct.pack("<IIIHBBHHIIIIIii", 0x1234, 0x6ABC, 1000, 0, 0, 0, 123, 2755, 5000, 1000, 1, 17, 0, 0, 0)
    count = len(words) if claimed is None else claimed
    return body + struct.pack("<I", count) + b"".join(struct.pack("<i", w) for w in words)


def waypoint_record(name, kind, icon, lat, flags=0, depth=250, time_stamp=1000):
    """GMSG_KELR_U_WAYPOINT: version 1, flags, name (12 UTF-16), time, depth,
    icon, kind, position (longitude first), unique id, origin."""
    uname = name.encode("utf-16-le")[:24].ljust(24, b"\0")
    return struct.pack("<II", 1, flags) + uname + struct.pack("<IHBBiiIIii", time_stamp, depth, icon, kind,
                                                                 -93 * 6000000, lat, 0, 0, 0, 0)


def read_track(payload):
    flags = struct.unpack("<I", payload[4:8])[0]
    name = payload[8:32].decode("utf-16-le", "replace").split("\0")[0]
    uid_l, uid_h = struct.unpack("<II", payload[32:40])
    typ = payload[46]
    count = struct.unpack("<I", payload[80:84])[0]
    words = list(struct.unpack("<%di" % count, payload[84:84 + 4 * count])) if len(payload) >= 84 + 4 * count else []
    return flags, typ, name, words, (uid_h << 32) | uid_l


def read_list(body):
    """A list answer (QUERY_LIST_DATA entries of 52 bytes): the count it
    claims and (name, index, distance, bearing) of each entry it holds."""
    n = struct.unpack("<I", body[:4])[0]
    items = []
    for i in range(n):
        e = body[4 + 52 * i:4 + 52 * (i + 1)]
        if len(e) < 52:
            break
        dist, bearing, index = struct.unpack("<HHH", e[44:50])
        items.append((e[4:28].decode("utf-16-le", "replace").split("\0")[0], index, dist, bearing))
    return n, items


def test_secret():
    return bytes((i * 0x11 if i < 16 else (i - 16) * 0x0F + 0x0F) & 0xFF for i in range(32))


def auth_key(secret):
    key = bytearray(secret)
    for s in range(32):
        p, q = 9 + 7 * s, 44 + 21 * s
        for k in range(7):
            key[(p + k) % 32] ^= key[(q + 3 * k) % 32]
    return bytes(key)


def cbc(key, data, encrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(bytes(16)))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def ecb(key, block):
    op = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return op.update(block) + op.finalize()


def address_word(addr):
    return struct.unpack("<I", socket.inet_aton(addr))[0]


def record(fmt, *values):
    return struct.pack("<I" + fmt, 1, *values)


class Slp:
    """Service-location requests (SLPv2), unicast to one agent."""

    def __init__(self, bind, unit, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((bind, 0))
        self.unit, self.port, self.xid = unit, port, 1

    @staticmethod
    def string(s):
        b = s.encode()
        return struct.pack(">H", len(b)) + b

    def ask(self, function, body):
        self.xid += 1
        lang = self.string("en")
        length = 12 + len(lang) + len(body)
        head = struct.pack(">BB", 2, function) + length.to_bytes(3, "big") + struct.pack(">H", 0)
        head += (0).to_bytes(3, "big") + struct.pack(">H", self.xid)
        self.sock.sendto(head + lang + body, (self.unit, self.port))
        self.sock.settimeout(2.0)
        try:
            data, _ = self.sock.recvfrom(65536)
        except socket.timeout:
            return None
        lang_len = struct.unpack(">H", data[12:14])[0]
        return data[14 + lang_len:]

    def find(self, service_type):
        body = self.string("") + self.string(service_type) + self.string("DEFAULT") + self.string("") + self.string("")
        reply = self.ask(1, body)
        if reply is None or len(reply) < 4 or struct.unpack(">H", reply[0:2])[0] != 0:
            return []
        count, at, urls = struct.unpack(">H", reply[2:4])[0], 4, []
        for _ in range(count):
            n = struct.unpack(">H", reply[at + 3:at + 5])[0]
            urls.append(reply[at + 5:at + 5 + n].decode())
            at += 5 + n + 1
        return urls

    def attributes(self, url):
        body = self.string("") + self.string(url) + self.string("DEFAULT") + self.string("") + self.string("")
        reply = self.ask(6, body)
        if reply is None or len(reply) < 4:
            return ""
        n = struct.unpack(">H", reply[2:4])[0]
        return reply[4:4 + n].decode()


class Autopilot:
    def __init__(self, args):
        self.args = args
        self.log = open(args.log, "a", buffering=1) if args.log else sys.stdout
        secret = os.environ.get("TESSIX_AUTOPILOT_LINK_SECRET", "")
        try:
            secret = bytes.fromhex(secret) if len(secret) == 64 else test_secret()
        except ValueError:
            secret = test_secret()
        self.auth_key = auth_key(secret)
        self.data_key = None
        self.ivector = None
        self.sent_auth = None
        self.reporting, self.thrust, self.prop = True, 0, 0
        self.listen = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listen.bind((args.bind, 0))
        self.listen.listen(4)
        self.port = self.listen.getsockname()[1]
        self.out = None
        self.peers = {}
        self.versions = {}
        if args.controller_version is not None:
            self.versions["C"] = args.controller_version
        if args.remote_version is not None:
            self.versions["R"] = args.remote_version
        self.updating = False
        self.lock = threading.Lock()

    def note(self, text):
        with self.lock:
            self.log.write(text + "\n")

    # ------------------------------------------------------------ software update
    UPD = {"ACK": 65, "NAK": 66, "CONNECT": 67, "WAIT": 70, "WANT_SW": 71, "SEND_SW": 74, "END_OF_FILE": 75}

    @staticmethod
    def upd(msg_id, file_code="C", version=0, length=0):
        return struct.pack("<4sBBHI", b"kLsw", msg_id, ord(file_code), version & 0xFFFF, length)

    @staticmethod
    def take(conn, n):
        data = b""
        while len(data) < n:
            part = conn.recv(n - len(data))
            if not part:
                raise OSError("closed")
            data += part
        return data

    def update(self, file_code, port):
        try:
            conn = socket.create_connection((self.unit_addr, port), timeout=60, source_address=(self.args.bind, 0))
            u = self.UPD
            conn.sendall(self.upd(u["CONNECT"], file_code))
            if self.take(conn, 12)[4] != u["ACK"]:
                raise OSError("CONNECT not answered")
            self.note("update: connected")
            conn.sendall(self.upd(u["WANT_SW"], file_code, self.versions.get(file_code, 0)))
            offer = self.take(conn, 12)
            if offer[4] != u["SEND_SW"]:
                raise OSError("no image offered")
            length = struct.unpack("<I", offer[8:12])[0]
            conn.sendall(self.upd(u["ACK"], file_code))
            image, piece = b"", 0
            while len(image) < length:
                image += self.take(conn, min(512, length - len(image)))
                piece += 1
                if piece == 2 and self.args.update_wait:
                    conn.sendall(self.upd(u["WAIT"], file_code))
                    self.note("update: WAIT sent")
                conn.sendall(self.upd(u["ACK"], file_code))
            at = image.find(b"@V@e@r@\0", 0, 512)
            version = struct.unpack("<I", image[at + 8:at + 12])[0] if 0 <= at <= 500 else 9999
            self.note("update: image of %d bytes for %s, version %d" % (len(image), file_code, version))
            end = self.take(conn, 12)
            if end[4] != u["END_OF_FILE"]:
                raise OSError("no END_OF_FILE")
            nak = self.args.update_end == "nak"
            conn.sendall(self.upd(u["NAK"] if nak else u["ACK"], file_code))
            self.note("update: end answered " + self.args.update_end)
            if not nak:
                self.versions[file_code] = version
            conn.close()
        except OSError as e:
            self.note("update: ended (%s)" % e)
        finally:
            self.updating = False

    # ------------------------------------------------------------ sending
    def send(self, msg_id, body, token=0):
        if self.out is None:
            return
        src = struct.pack("<IIIII", 0, address_word(self.args.bind), self.port, 0, 0)
        dst = struct.pack("<IIIII", 0, address_word(self.unit_addr), PORT, 0, 0)
        head = struct.pack("<IIII", SIGNATURE, msg_id, 0, len(body)) + src + dst + struct.pack("<QQ", token, 0)
        try:
            self.out.sendall(head + body)
        except OSError:
            self.note("connection lost")
            self.out = None

    def envelope(self, payload):
        iv = bytearray(self.ivector)
        struct.pack_into("<I", iv, 0, (struct.unpack("<I", iv[:4])[0] + 11) & 0xFFFFFFFF)
        self.ivector = bytes(iv)
        size = ((len(payload) + 18 + 15) // 16) * 16
        plain = self.ivector + struct.pack("<H", len(payload)) + payload
        plain += bytes(size - len(plain))
        return cbc(self.data_key, plain, True)

    def open_envelope(self, body):
        if self.data_key is None or len(body) < 32 or len(body) % 16:
            return None
        plain = cbc(self.data_key, body, False)
        n = struct.unpack("<H", plain[16:18])[0]
        return plain[18:18 + n] if n <= len(body) - 18 else None

    def status_report(self):
        self.send(0x1C0022, record("BBBBBH", 0, 0, 0, self.prop, self.thrust, 90))

    # ------------------------------------------------------------ the steps
    def connect(self):
        slp = Slp(self.args.bind, self.args.unit, self.args.slp_port)
        urls = []
        while not urls:
            urls = [u for u in slp.find("service:Keelar.strelmon") if u.startswith("service:Keelar.strelmon://")]
            if not urls:
                time.sleep(0.5)
        url = urls[0]
        self.note("discovered " + url)
        self.note("attributes " + slp.attributes(url))
        host, port = url.split("://")[1].rsplit(":", 1)
        self.unit_addr = host
        self.out = socket.create_connection((host, int(port)), source_address=(self.args.bind, 0))
        major, minor = self.args.version.split(".")
        self.send(0x1C0001, record("II", ((int(major) << 8) | int(minor)) << 16, self.port))

    def authenticate(self):
        random, key, chal = os.urandom(16), os.urandom(16), os.urandom(16)
        self.sent_auth = (random, key, chal)
        self.send(0x1C003E, cbc(self.auth_key, random + key + chal, True))

    def check_auth(self, body):
        plain = cbc(self.auth_key, body, False)
        random, key, chal = self.sent_auth
        word = (struct.unpack("<I", random[:4])[0] + 1) & 0xFFFFFFFF
        ok = (plain[:4] == struct.pack("<I", word) and plain[4:16] == random[4:] and plain[16:32] == key
              and plain[32:48] == ecb(key, chal))
        if ok:
            self.data_key, self.ivector = key, random
            self.note("authenticated")
        else:
            self.note("authentication refused")

    def received(self, msg_id, token, body):
        name = NAMES.get(msg_id, "0x%06X" % msg_id)
        if msg_id == 0x1C0027:
            payload = self.open_envelope(body)
            if payload is None or len(payload) < 16:
                self.note("received COMMAND undecodable")
            else:
                command = struct.unpack("<III", payload[4:16])
                self.note("received COMMAND %d %d %d" % command)
                if command[0] == 27:  # its data erased: status change 28
                    self.send(0x1C0026, struct.pack("<I", 28 << 16))
            return
        if msg_id in TRACK_IDS:
            payload = self.open_envelope(body)
            if payload is None or len(payload) < 84:
                self.note("received %s undecodable" % name)
                return
            flags, typ, tname, words, uid = read_track(payload)
            self.note("received %s flags %d type %d name %s points %d hash 0x%08X uid 0x%016X" % (
                name, flags, typ, tname, len(words) // 2, points_hash(words), uid))
            mine = track_words(len(words) // 2)
            if words and len(words) == len(mine):
                self.note("points within %d of those sent" % max(abs(a - b) for a, b in zip(words, mine)))
            if msg_id == 0x1C0054:  # stored: answered with the record without points, result 1
                ack = payload[:4] + struct.pack("<I", 1) + payload[8:80] + struct.pack("<I", 0)
                self.send(0x1C0055, self.envelope(ack), token)
            return
        if msg_id in (0x1C004B, 0x1C0062) and len(body) >= 64:
            self.note("received %s %s" % (name, body[8:32].decode("utf-16-le", "replace").split("\0")[0]))
            if msg_id == 0x1C004B:
                self.send(0x1C004C, body[:4] + struct.pack("<I", 1) + body[8:64], token)
            else:
                self.send(0x1C0048, struct.pack("<Q", 0), token)
            return
        if msg_id == 0x1C004A and len(body) >= 8:
            uid = struct.unpack("<Q", body[:8])[0]
            self.note("received MARKFOR_ST_UID 0x%016X" % uid)
            self.send(0x1C0048, struct.pack("<Q", uid), token)
            return
        if msg_id == 0x1C005E and len(body) >= 88:
            flags = struct.unpack("<I", body[4:8])[0]
            rname = body[8:48].decode("utf-16-le", "replace").split("\0")[0]
            count, _, target = struct.unpack("<III", body[48:60])
            n = struct.unpack("<I", body[84:88])[0]
            points = []
            for i in range(n):
                w = body[88 + 64 * i:88 + 64 * (i + 1)]
                if len(w) < 64:
                    break
                points.append(w[8:32].decode("utf-16-le", "replace").split("\0")[0])
            self.note("received FOLLOW_ROUTE %s flags %d target %d points %d: %s" % (
                rname, flags, target, count, " ".join(points)))
            return
        if msg_id == 0x1C005D and len(body) >= 4:
            n, items = read_list(body)
            self.note("received STERNIX_LIST %d %s" % (n, " ".join("%s@%d/%d" % i[:3] for i in items)))
            return
        if msg_id == 0x1C0052 and len(body) >= 64:
            self.note("received DELETE_WAYPOINT %s" % body[8:32].decode("utf-16-le", "replace").split("\0")[0])
            return
        if msg_id == 0x1C004F and len(body) >= 52:
            wname = body[8:32].decode("utf-16-le", "replace").split("\0")[0]
            flags = struct.unpack("<I", body[4:8])[0]
            icon, kind, x, y = struct.unpack("<BBii", body[38:48])
            self.note("received GOTO_WAYPOINT %s flags 0x%04X kind %d icon %d at %d %d" % (wname, flags, kind, icon, y, x))
            return
        if msg_id in (0x1C0012, 0x1C0014) and len(body) >= 32:
            wname = body[8:32].decode("utf-16-le", "replace").split("\0")[0]
            self.note("received %s %s result %d" % (name, wname, struct.unpack("<I", body[4:8])[0]))
            return
        if msg_id == 0x1C0045 and len(body) >= 16:
            # The start-up configuration: logged as its settings, answered 1.
            _, stamp, n, held = struct.unpack("<IIII", body[:16])
            items = []
            for i in range(min(n, held)):
                at = 16 + 12 * i
                if len(body) < at + 12:
                    break
                _, key, value = struct.unpack("<I4sI", body[at:at + 12])
                items.append("%s=%d" % (key.decode("ascii", "replace"), value))
            self.note("received STARTUP_CONFIG %d: %s" % (len(items), " ".join(items)))
            self.send(0x1C0046, struct.pack("<I", 1), token)
            return
        if msg_id == 0x1C003C and len(body) >= 16:
            _, key, value = struct.unpack("<I4sI", body[4:16])
            self.note("received CONFIG_ITEM %s %d" % (key.decode("ascii", "replace"), value))
            return
        if msg_id == 0x1C003E:
            self.note("received AUTH")
            self.check_auth(body)
            return
        if msg_id == 0x1C0029 and len(body) >= 8:
            sub, file_id, version = struct.unpack("<BBH", body[4:8])
            self.note("received SWUPDATE %d %s 0x%04X" % (sub, chr(file_id), version))
            code = chr(file_id)
            if sub == 0 and code in self.versions:
                self.send(0x1C0029, record("BBH", 0, file_id, self.versions[code]))
            elif sub == 1 and not self.updating:
                self.updating = True
                threading.Thread(target=self.update, args=(code, version), daemon=True).start()
            return
        if msg_id == 0x1C0067 and len(body) >= 16:
            n = struct.unpack("<I", body[8:12])[0]
            items = [struct.unpack("<II", body[16 + 12 * i + 4:16 + 12 * i + 12]) for i in range(n)]
            self.note("received EXT_STATUS_ACK " + " ".join("0x%08X=%d" % it for it in items))
            return
        if len(body) == 4:
            self.note("received %s 0x%04X" % (name, struct.unpack("<I", body)[0]))
        else:
            self.note("received %s %d bytes" % (name, len(body)))
        if msg_id == 0x1C0002:
            if self.args.version == "2.1":
                self.authenticate()
        elif msg_id == 0x1C0064:
            items = [(struct.unpack("<I", b"IIMS")[0], self.args.motor_state)]
            body = struct.pack("<IIII", 1, 0, len(items), len(items))
            body += b"".join(record("II", k, v) for k, v in items)
            self.send(0x1C0065, body, token)
            self.authenticate()

    def command(self, line):
        words = line.split()
        if not words:
            return True
        op = words[0]
        if op == "quit":
            return False
        if op == "silence":
            self.reporting = False
        elif op == "talk":
            self.reporting = True
        elif op == "thrust":
            self.thrust = int(words[1])
        elif op == "prop":
            self.prop = int(words[1])
        elif op == "status-change":
            self.send(0x1C0026, struct.pack("<I", (int(words[1], 0) << 16) | (int(words[2], 0) & 0xFFFF)))
        elif op == "ext-status":
            items = [(0x40000001, self.prop), (0x40000002, self.thrust)]
            body = struct.pack("<IIII", 1, 0, len(items), len(items)) + b"".join(record("II", *i) for i in items)
            self.send(0x1C0066, body)
        elif op == "screenshot":
            length = int(words[1])
            self.send(0x1C4001, record("III", 0, length, 0))
            for part in words[2:]:
                a, b = (int(x) for x in part.split("-"))
                chunk = bytes((i * 7) & 0xFF for i in range(a, b))  # byte i of the image is 7 i
                self.send(0x1C4001, record("III", 1, a, len(chunk)) + chunk)
            self.send(0x1C4001, record("III", 2, 0, 0))
        elif op == "version":
            self.send(0x1C0029, record("BBH", 0, ord(words[1]), int(words[2])))
        elif op in ("store-track", "upload-track", "delete-track") and self.data_key is not None:
            words = track_words(int(words[2]))
            claimed = int(line.split()[3]) if len(line.split()) > 3 else None
            msg = {"store-track": 0x1C0054, "upload-track": 0x1C002E, "delete-track": 0x1C0059}[op]
            self.send(msg, self.envelope(track_record(line.split()[1], words, claimed)))
            self.note("sent track %s %d points hash 0x%08X" % (line.split()[1], len(words) // 2, points_hash(words)))
        elif op == "follow-track" and self.data_key is not None:
            words = track_words(int(words[2]))
            flags = int(line.split()[3], 0)
            self.send(0x1C0056, self.envelope(track_record(line.split()[1], words, None, flags)))
        elif op == "start-recording":
            uname = words[1].encode("utf-16-le")[:24].ljust(24, b"\0")
            self.send(0x1C0058, struct.pack("<II", 1, 0) + uname + struct.pack("<IIIii", 1000, 0, 1000,
                                                                                 45 * 6000000, -93 * 6000000))
        elif op in ("hold", "go-hold"):
            flags = int(words[5], 0) if len(words) > 5 else 0
            self.send(0x1C004D if op == "hold" else 0x1C004E, waypoint_record(words[1], int(words[2]), int(words[3]),
                                                int(float(words[4]) * 6000000), flags))
        elif op == "query-tracks":
            lat = int(float(words[2]) * 6000000)
            self.send(0x1C0005, record("HBBii", int(words[1]), 0, 3, -93 * 6000000, lat))
        elif op == "get-track":
            self.send(0x1C0009, struct.pack("<I", 7), (int(words[1]) & 0xFFFF) << 16)
        elif op == "command" and self.data_key is not None:
            p = int(words[2], 0) if len(words) > 2 else 0
            self.send(0x1C0027, self.envelope(record("III", int(words[1]), p, 0)))
        self.note("did " + line.strip())
        return True

    def run(self):
        self.connect()
        buffers = {}
        next_report = time.monotonic() + 1.0
        stdin_open = True
        pending = b""
        while True:
            if self.out is not None and self.out not in buffers:
                buffers[self.out] = b""
            watch = [self.listen] + list(buffers)
            if stdin_open:
                watch.append(sys.stdin)
            ready, _, _ = select.select(watch, [], [], max(0.0, next_report - time.monotonic()))
            for s in ready:
                if s is self.listen:
                    conn, _ = self.listen.accept()
                    buffers[conn] = b""
                elif s is sys.stdin:
                    data = os.read(sys.stdin.fileno(), 4096)
                    if not data:
                        stdin_open = False
                    pending += data
                    while b"\n" in pending:
                        line, pending = pending.split(b"\n", 1)
                        if not self.command(line.decode()):
                            return
                else:
                    try:
                        data = s.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        del buffers[s]
                        if s is self.out:
                            self.note("connection closed by the unit")
                            self.out = None
                        s.close()
                        continue
                    buffers[s] += data
                    while len(buffers[s]) >= HEADER:
                        b = buffers[s]
                        msg_id, _, size = struct.unpack("<III", b[4:16])
                        if len(b) < HEADER + size:
                            break
                        token = struct.unpack("<Q", b[56:64])[0]
                        self.received(msg_id, token, b[HEADER:HEADER + size])
                        buffers[s] = b[HEADER + size:]
            if time.monotonic() >= next_report:
                next_report += 1.0
                if self.reporting:
                    self.status_report()


# Settings from the autopilot (time stamp 1000):
#     config-item KEY VALUE        one setting, e.g. "config-item SIBT 528000"
#     config-list KEY=VALUE ...    a list of settings
_plain_command = Autopilot.command


def _command_with_settings(self, line):
    words = line.split()
    if words and words[0] == "config-item" and len(words) == 3:
        self.send(0x1C003C, record("I4sI", 1000, words[1].encode("ascii")[:4], int(words[2], 0)))
        self.note("did " + line.strip())
        return True
    if words and words[0] == "config-list":
        items = [w.split("=", 1) for w in words[1:] if "=" in w]
        body = struct.pack("<IIII", 1, 1000, len(items), len(items))
        body += b"".join(record("4sI", k.encode("ascii")[:4], int(v, 0)) for k, v in items)
        self.send(0x1C003D, body)
        self.note("did " + line.strip())
        return True
    return _plain_command(self, line)


Autopilot.command = _command_with_settings


# Waypoints (LAT in degrees at 93 W; answers logged as below):
#     store-waypoint NAME KIND ICON LAT [DEPTH [TIME]]   "received STORE_WP_ACK NAME result R"
#     upload-waypoint NAME KIND ICON LAT [DEPTH [TIME]]  "received UPLOAD_WP_ACK NAME result R"
#     update-waypoint NAME KIND ICON LAT       "received UPDATE_WAYPOINT_ACK NAME result R"
#     delete-waypoint NAME KIND ICON LAT       "received DELETE_WAYPT_ACK NAME result R"
#     goto-waypoint NAME KIND ICON LAT FLAGS   (no answer)
#     query-waypoints RANGE SORT MASK LAT [SLOT]   "received WAYPOINT_INFO 0xN"
#     get-waypoints START COUNT [SLOT]         "received WAYPOINT_LIST N NAME@ID/FEET/BEARING..."
#     get-waypoint ID                          "received GOTO_WAYPOINT NAME flags F kind K icon I at Y X"
#     own-data W T [REFUSED]                   its own items for an automatic upload: asked to upload
#                                              (command 39) it uploads W waypoints "APW1".. (kind 1,
#                                              icon 5, at 44 N + 0.001 i) and T recorded tracks "APT1"..
#                                              of 3 points (REFUSED of them claiming an odd count of
#                                              point words), then ends the upload (command 40)
_command_before_waypoints = Autopilot.command
_received_before_waypoints = Autopilot.received
NAMES.update({0x1C0016: "WAYPOINT_INFO", 0x1C004C: "STORE_WP_ACK", 0x1C002D: "UPLOAD_WP_ACK",
              0x1C0063: "UPDATE_WAYPOINT_ACK", 0x1C0037: "DELETE_WAYPT_ACK", 0x1C0053: "WAYPOINT_LIST"})


def _waypoint_args(words):
    depth = int(words[5]) if len(words) > 5 else 250
    time_stamp = int(words[6]) if len(words) > 6 else 1000
    return words[1], int(words[2], 0), int(words[3]), int(round(float(words[4]) * 6000000)), depth, time_stamp


def _command_with_waypoints(self, line):
    words = line.split()
    op = words[0] if words else ""
    msgs = {"store-waypoint": 0x1C004B, "upload-waypoint": 0x1C0050, "update-waypoint": 0x1C0061,
            "delete-waypoint": 0x1C0052}
    if op in msgs and len(words) >= 5:
        name, kind, icon, lat, depth, time_stamp = _waypoint_args(words)
        self.send(msgs[op], waypoint_record(name, kind, icon, lat, 0, depth, time_stamp))
    elif op == "goto-waypoint" and len(words) >= 6:
        name, kind, icon, lat, _, _ = _waypoint_args(words[:5])
        self.send(0x1C004F, waypoint_record(name, kind, icon, lat, int(words[5], 0)))
    elif op == "query-waypoints" and len(words) >= 5:
        slot = int(words[5]) if len(words) > 5 else 0
        lat = int(round(float(words[4]) * 6000000))
        self.send(0x1C0015, record("HBBii", int(words[1]), int(words[2]), int(words[3]), -93 * 6000000, lat), slot)
    elif op == "get-waypoints" and len(words) >= 3:
        slot = int(words[3]) if len(words) > 3 else 0
        self.send(0x1C0017, struct.pack("<I", (int(words[1]) << 16) | (int(words[2]) & 0xFFFF)), slot)
    elif op == "get-waypoint" and len(words) >= 2:
        self.send(0x1C0031, struct.pack("<I", 9), (int(words[1], 0) & 0xFFFF) << 16)
    elif op == "own-data" and len(words) >= 3:
        self.own = (int(words[1]), int(words[2]), int(words[3]) if len(words) > 3 else 0)
    else:
        return _command_before_waypoints(self, line)
    self.note("did " + line.strip())
    return True


def _upload_own(self):
    waypoints, tracks, refused = getattr(self, "own", (0, 0, 0))
    for i in range(1, waypoints + 1):
        self.send(0x1C0050, waypoint_record("APW%d" % i, 1, 5, 44 * 6000000 + 6000 * i))
    for i in range(1, tracks + 1):
        words = track_words(3, 100000 * i)
        if i <= refused:
            words = words[:5]  # an odd count of point words: refused by the unit
        self.send(0x1C002E, self.envelope(track_record("APT%d" % i, words)))
    self.send(0x1C0027, self.envelope(record("III", 40, 0, 0)))
    self.note("uploaded %d waypoints and %d recorded tracks" % (waypoints, tracks))


def _received_with_waypoints(self, msg_id, token, body):
    if msg_id in (0x1C004C, 0x1C002D, 0x1C0063, 0x1C0037) and len(body) >= 64:
        wname = body[8:32].decode("utf-16-le", "replace").split("\0")[0]
        self.note("received %s %s result %d" % (NAMES[msg_id], wname, struct.unpack("<I", body[4:8])[0]))
        return
    if msg_id == 0x1C0053 and len(body) >= 4:
        n, items = read_list(body)
        self.note("received WAYPOINT_LIST %d %s" % (n, " ".join("%s@%d/%d/%d" % i for i in items)))
        return
    _received_before_waypoints(self, msg_id, token, body)
    if msg_id == 0x1C0027 and self.data_key is not None:
        payload = self.open_envelope(body)
        if payload is not None and len(payload) >= 16 and struct.unpack("<I", payload[4:8])[0] == 39:
            _upload_own(self)


Autopilot.command = _command_with_waypoints
Autopilot.received = _received_with_waypoints


# Routes and contours the autopilot starts (points NAME:LAT at 93 W, kind 1,
# icon 5; answers logged as "received FOLLOW_ROUTE_ACK 0x0001" and so on):
#     follow-route NAME FLAGS TARGET P:LAT ...   flags 1 toward the start, 0x4000 again, 0x20000 unified,
#                                                0x40000 temporary; TARGET the 1-based point, 0 the first
#     update-route NAME FLAGS TARGET P:LAT ...   the route changed ("received UPDATE_ROUTE_ACK ...", or
#                                                FOLLOW_ROUTE_ACK when the unit follows no route)
#     route-add NAME LAT                         a point added
#     follow-contour NAME FLAGS CLOSEST N        a contour of N points (shifted from the track points by
#                                                SHIFT words when given as a fifth word)
#     update-contour NAME FLAGS N                the contour reversed (0x80), extended (0x20), offset (0x40)
_command_before_routes = Autopilot.command
NAMES.update({0x1C001C: "FOLLOW_ROUTE_ACK", 0x1C001E: "UPDATE_ROUTE_ACK", 0x1C0033: "ROUTE_ADD_ACK",
              0x1C0039: "FOLLOW_CONTOUR_ACK", 0x1C003B: "UPDATE_CONTOUR_ACK"})
TRACK_IDS = TRACK_IDS + (0x1C0039, 0x1C003B)


def route_record(name, flags, target, points, claimed=None):
    """GMSG_KELR_U_ROUTE: version 1, flags, name (20 UTF-16), count, time,
    target point, length, last used, origin (at 45 N 93 W), unique id, then
    the waypoint records with their count."""
    uname = name.encode("utf-16-le")[:40].ljust(40, b"\0")
    count = len(points) if claimed is None else claimed
    body = struct.pack("<II", 1, flags) + uname
    body += struct.pack("<IIIIIiiII", count, 2000, target, 1234, 2000, -93 * 6000000, 45 * 6000000, 0, 0)
    body += struct.pack("<I", len(points))
    return body + b"".join(waypoint_record(n, 1, 5, int(round(float(lat) * 6000000))) for n, lat in points)


def _route_points(words):
    return [tuple(w.split(":", 1)) for w in words if ":" in w]


def _command_with_routes(self, line):
    words = line.split()
    op = words[0] if words else ""
    if op in ("follow-route", "update-route") and len(words) >= 4:
        msg = 0x1C005E if op == "follow-route" else 0x1C005F
        self.send(msg, route_record(words[1], int(words[2], 0), int(words[3]), _route_points(words[4:])))
    elif op == "route-add" and len(words) >= 3:
        self.send(0x1C0051, waypoint_record(words[1], 1, 5, int(round(float(words[2]) * 6000000))))
    elif op == "follow-contour" and len(words) >= 5 and self.data_key is not None:
        shift = int(words[5]) if len(words) > 5 else 0
        record_ = bytearray(track_record(words[1], track_words(int(words[4]), shift), None, int(words[2], 0)))
        struct.pack_into("<I", record_, 68, int(words[3]))  # the closest point
        self.send(0x1C005A, self.envelope(bytes(record_)))
    elif op == "update-contour" and len(words) >= 4 and self.data_key is not None:
        self.send(0x1C005B, self.envelope(track_record(words[1], track_words(int(words[3])), None,
                                                       int(words[2], 0))))
    else:
        return _command_before_routes(self, line)
    self.note("did " + line.strip())
    return True


Autopilot.command = _command_with_routes


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--unit", required=True, help="the unit's address (its TESSIX_UNIT_ADDRESS)")
    p.add_argument("--slp-port", type=int, default=427)
    p.add_argument("--bind", default="127.0.0.3")
    p.add_argument("--version", default="2.2", choices=["2.1", "2.2"])
    p.add_argument("--motor-state", type=int, default=3)
    p.add_argument("--log")
    p.add_argument("--controller-version", type=int)
    p.add_argument("--remote-version", type=int)
    p.add_argument("--update-end", default="ack", choices=["ack", "nak"])
    p.add_argument("--update-wait", action="store_true")
    Autopilot(p.parse_args()).run()


if __name__ == "__main__":
    main()
