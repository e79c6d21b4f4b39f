#!/usr/bin/env python3
"""Writes the seed corpus of reply_fuzz: valid replies of the four framings.

Layout of one input (see LLVMFuzzerTestOneInput): the line bytes, then eight
settings bytes that FuzzedDataProvider takes from the end: request row, tries,
clock start (4 bytes, high first), time-out choice, EventsCheck. Inside the line,
each reply script is its bytes up to a lone backslash, its delay the last two
line bytes.
"""
import pathlib

ACK, NAK, ETX, CR, LF = b"\x06", b"\x15", b"\x03", b"\r", b"\n"


def std_sum(body: bytes) -> bytes:
    return b"%02X" % ((-sum(body)) & 0xFF)


def bcc(text: bytes) -> bytes:
    x = 0
    for c in text:
        x ^= c
    return b"%02X" % x


def crc16(data: bytes) -> bytes:
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def standard(start: bytes, body: bytes) -> bytes:
    return start + body + std_sum(body) + ETX


def rtu(body: bytes) -> bytes:
    return body + crc16(body)


def seed(row: int, line: bytes, tries: int = 2, clock: int = 0xFFFFFFF0, timeout_index: int = 3,
         events_check: bool = True) -> bytes:
    taken = [row, tries + 1, (clock >> 24) & 0xFF, (clock >> 16) & 0xFF, (clock >> 8) & 0xFF, clock & 0xFF,
             timeout_index, 1 if events_check else 0]
    return line + b"\x00\x00" + bytes(reversed(taken))


good_read = standard(ACK, b"   00800123")
seeds = {
    "std_read": seed(0, good_read),
    "std_read_after_noise": seed(0, b"\x00\xff?" + good_read),
    "std_other_item_then_match": seed(0, standard(ACK, b"   00810001") + good_read),
    "std_nak": seed(0, standard(NAK, b"   0080")),
    "std_bad_then_good": seed(0, good_read[:-3] + b"00" + ETX + b"\\x" + good_read + b"\x00\x00"),
    "std_read_22": seed(1, standard(ACK, b"! \"01000005")),
    "std_read_21": seed(2, standard(ACK, b"  !00800000FFFF")),
    "std_write": seed(3, standard(ACK, b"  P0100")),
    "mewtocol_drained": seed(4, b"%01$RD3412" + bcc(b"%01$RD3412") + CR + b"tail"),
    "mewtocol_read": seed(5, b"%01$RD34120100" + bcc(b"%01$RD34120100") + CR),
    "modbus_ascii_read": seed(6, b":0103041111222292\r\n"),
    "modbus_ascii_write_many": seed(7, b":011000100002DD\r\n"),
    "modbus_rtu_read": seed(8, rtu(bytes.fromhex("0103021234"))),
    "modbus_rtu_exception": seed(8, rtu(bytes.fromhex("018302"))),
    "modbus_rtu_write": seed(9, rtu(bytes.fromhex("010600050042"))),
    "no_attempts": seed(0, good_read, tries=0),
}

folder = pathlib.Path(__file__).resolve().parent / "corpus"
folder.mkdir(exist_ok=True)
for name, data in seeds.items():
    (folder / name).write_bytes(data)
