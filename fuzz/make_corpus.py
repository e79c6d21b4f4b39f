#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, one folder each under fuzz/corpus.

reply_fuzz: valid replies of the four framings. Layout of one input (see
reply_fuzz.cpp): the line bytes, then eight
settings bytes that FuzzedDataProvider takes from the end: request row, tries,
clock start (4 bytes, high first), time-out choice, EventsCheck. Inside the line,
each reply script is its bytes up to a lone backslash, its delay the last two
line bytes.

The data-file targets take the file's bytes as they are, except setting_file_fuzz
(layout in setting_file_fuzz.cpp). sim_request_fuzz takes line bytes.
"""
import pathlib
import struct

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
reply_seeds = {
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



def i16(*values: int) -> bytes:
    return b"".join(struct.pack("<h", v) for v in values)


def i32(*values: int) -> bytes:
    return b"".join(struct.pack("<i", v) for v in values)


# KV3INIT.DAT: unit count, port, speed, read settings.
comm_conditions_seeds = {
    "defaults": i16(1, 0, 0, 0),
    "largest": i16(32, 7, 3, 1),
    "trailing_bytes": i16(8, 2, 1, 0) + b"\x00",
    "short": i16(1, 0),
    "unit_count_99": i16(99, 0, 0, 0),
    "negative_port": i16(4, -1, 0, 0),
    "random": bytes.fromhex("9be1047a33c05d12"),
}


# KV3NAME.DAT: 32 records of 128 bytes, nine length-prefixed Windows-1252 texts each.
def name_record(unit: bytes, signals) -> bytes:
    record = b""
    for text in [unit] + list(signals):
        record += i16(len(text)) + text
    return record.ljust(128, b"\x00")


def name_file(names=None) -> bytes:
    records = []
    for unit in range(32):
        unit_name, signals = (names or {}).get(unit, (b"Channel %d" % unit, [b"TS%d" % (n + 1) for n in range(8)]))
        records.append(name_record(unit_name, signals))
    return b"".join(records)


def bad_length_at(data: bytes, unit: int, length: int) -> bytes:
    at = unit * 128
    return data[:at] + i16(length) + data[at + 2:]


default_names = name_file()
name_seeds = {
    "defaults": default_names,
    "western_letters": name_file({0: (b"Ofen \xe9t\xe9 \x80", [b"\xc4", b"", b"\x81\x8d\x8f\x90\x9d", b"12345678901",
                                                                  b"TS5", b"TS6", b"TS7", b"a" * 12])}),
    "empty_names": name_file({5: (b"", [b""] * 8)}),
    "length_13": bad_length_at(default_names, 3, 13),
    "negative_length": bad_length_at(default_names, 20, -3),
    "two_bad_lengths_after_16": bad_length_at(bad_length_at(default_names, 16, 500), 30, 99),
    "short": default_names[:4000],
}


# KV3TYPE.DAT: 32 records of input type, alarm 1 and 2 types, LA flag, DX option, TX, TS, ON/OFF flags.
def type_file(records=None) -> bytes:
    out = b""
    for unit in range(32):
        out += i16(*(records or {}).get(unit, (0, 0, 0, -1, 0, -1, -1, -1)))
    return out


type_seeds = {
    "defaults": type_file(),
    "varied": type_file({0: (33, 13, 13, 0, 2, 0, 0, 0), 7: (12, 1, 3, -1, 1, 0, -1, 0), 31: (5, 2, 4, 0, 0, -1, 0, -1)}),
    "flag_one": type_file({9: (0, 0, 0, 1, 0, -1, -1, -1)}),
    "input_type_34": type_file({2: (34, 0, 0, -1, 0, -1, -1, -1)}),
    "dx_option_3": type_file({2: (0, 0, 0, -1, 3, -1, -1, -1)}),
    "short": type_file()[:511],
    "trailing_bytes": type_file() + b"\xff\xff",
}


# KV3CHART.DAT: 136 records of 4 bytes (colours, scale, period, high, low, selection, running, logging).
def rgb(r: int, g: int, b: int) -> int:
    return r | (g << 8) | (b << 16)


PV_COLOURS = [rgb(128, 128, 128), rgb(255, 0, 0), rgb(255, 128, 0), rgb(255, 255, 0), rgb(0, 255, 0),
              rgb(0, 255, 255), rgb(0, 0, 255), rgb(255, 0, 255), rgb(192, 0, 0), rgb(192, 64, 0),
              rgb(192, 192, 0), rgb(0, 192, 0), rgb(0, 192, 192), rgb(0, 0, 192), rgb(192, 0, 192),
              rgb(128, 0, 0), rgb(128, 64, 0), rgb(128, 128, 0), rgb(0, 128, 0), rgb(0, 128, 128),
              rgb(0, 0, 128), rgb(128, 0, 128), rgb(0, 0, 0), rgb(64, 0, 0), rgb(128, 64, 64), rgb(64, 64, 0),
              rgb(0, 64, 0), rgb(0, 64, 64), rgb(0, 0, 64), rgb(64, 0, 64), rgb(255, 128, 255), rgb(128, 128, 255)]


def chart_file(colours=None, select=None, long_scale=1, period=5, high=400, low=0, running=0, logging=0,
               name_mode=0, interval=1) -> bytes:
    colours = colours or PV_COLOURS + PV_COLOURS
    select = select or [0] * 64
    out = i32(*colours)
    out += i32(long_scale, period, high, low)
    out += b"".join(i16(s, 0) for s in select)
    out += b"".join(i16(v, 0) for v in (running, logging, name_mode, interval))
    return out


chart_seeds = {
    "defaults": chart_file(),
    "chosen": chart_file(colours=[(n * 0x030507) & 0xFFFFFF for n in range(64)], select=[n % 3 == 0 for n in range(64)],
                         long_scale=0, period=60, high=2000, low=-200, running=1, logging=1, name_mode=1,
                         interval=1800),
    "period_0": chart_file(period=0),
    "high_not_above_low": chart_file(high=100, low=100),
    "colour_out_of_range": chart_file(colours=[0x1000000] + PV_COLOURS[1:] + PV_COLOURS),
    "interval_1801": chart_file(interval=1801),
    "short": chart_file()[:543],
    "trailing_bytes": chart_file() + b"\x01\x02\x03",
}


# KV3PW.DAT: a 128-byte record, a 16-bit length and that many Windows-1252 bytes.
def password_file(text: bytes, length=None) -> bytes:
    return (i16(len(text) if length is None else length) + text).ljust(128, b"\x00")


password_seeds = {
    "empty_file": b"",
    "one_byte": b"\x05",
    "empty_password": password_file(b""),
    "secret": password_file(b"secret"),
    "western_letters": password_file(b"M\xfcller\x80\x81"),
    "longest": password_file(b"p" * 126),
    "length_127": password_file(b"p" * 126, 127),
    "length_minus_3": password_file(b"abc", -3),
    "length_500": password_file(b"abc", 500),
    "beyond_file": i16(10) + b"abcd",
    "random": bytes.fromhex("c3a1ff07e2b6d90144"),
}


# Settings .dat files: one value a line, " 12 \r\n" / "-5 \r\n".
def setting_lines(values, eol=b" \r\n") -> bytes:
    return b"".join((b" " if v >= 0 else b"") + str(v).encode() + eol for v in values)


UNIT_VALUES = 1843
one_unit = [((n * 37) % 4001) - 2000 for n in range(UNIT_VALUES)]


def one_unit_seed(text: bytes, unit: int = 0) -> bytes:
    return text + bytes([unit, 0])  # the unit, then the kind byte (even: one unit)


def all_units_seed(unit_count: int, offset: int = 0, replaced: int = 0, patch: bytes = b"") -> bytes:
    # Taken from the end: kind, unit count, offset (4, high byte last), bytes replaced.
    return patch + bytes([replaced]) + struct.pack("<I", offset) + bytes([unit_count - 1, 1])


setting_seeds = {
    "one_unit": one_unit_seed(setting_lines(one_unit), 5),
    "one_unit_lf": one_unit_seed(setting_lines(one_unit, b"\n"), 31),
    "one_unit_extremes": one_unit_seed(setting_lines([32767, -32768, 0, 1, -1] * 368 + [7, 8, 9])),
    "one_unit_signs_and_tabs": one_unit_seed(b"+5\r\n\t-0 \r\n 0012\r\n" + setting_lines(one_unit[3:])),
    "one_unit_short": one_unit_seed(setting_lines(one_unit[:-1])),
    "one_unit_bad_line": one_unit_seed(setting_lines(one_unit[:900]) + b" 1x \r\n" + setting_lines(one_unit[901:])),
    "one_unit_out_of_range": one_unit_seed(setting_lines(one_unit[:-1]) + b" 32768 \r\n"),
    "all_units_1": all_units_seed(1),
    "all_units_32": all_units_seed(32),
    "all_units_7_line_removed": all_units_seed(7, offset=1000, replaced=7),
    "all_units_12_bad_value": all_units_seed(12, offset=200000, replaced=3, patch=b"99999"),
    "all_units_extra_unit": all_units_seed(4, offset=0xFFFFFFFF, patch=setting_lines([0] * 15)),
}


# The simulator's requests: STX addr sub cmd item(4) data checksum(2) ETX.
STX, ETX = b"\x02", b"\x03"


def request(address: bytes, command: bytes, item: bytes, data: bytes = b"", sub: bytes = b" ") -> bytes:
    body = address + sub + command + item + data
    return STX + body + std_sum(body) + ETX


read0 = request(b" ", b" ", b"0080")
sim_seeds = {
    "read": read0,
    "write": request(b"!", b"P", b"0001", b"0064"),
    "hidden_read": request(b"\"", b"a", b"0000"),
    "hidden_write": request(b" ", b"q", b"0000", b"1234"),
    "reads_of_each_unit": b"".join(request(bytes([0x20 + u]), b" ", b"0088") for u in range(6)),
    "bad_checksum": read0[:-3] + b"00" + ETX,
    "lower_case_checksum": read0[:-3] + read0[-3:-1].lower() + ETX,
    "wrong_sub_address": request(b" ", b" ", b"0080", sub=b"!"),
    "unknown_item": request(b" ", b" ", b"ZZ80"),
    "write_bad_data": request(b" ", b"P", b"0001", b"12"),
    "noise_then_read": b"\x00\xff\x03" + read0,
    "stx_inside": read0[:6] + read0,
    "no_etx": STX + b"A" * 70 + read0,
}

frame_seeds = {
    "sent": b"2026-12-13 19:48:01.756\t->\t2\t0080\t1\tsent\t0\t02 21 20 20 30 30 38 30 44 37 03\t<STX>!  0080D7<ETX>",
    "reply": b"2026-12-13 19:48:01.756\t<-\t2\t0080\t1\treply\t45\t06 21 20 20 30 30 38 30 30 30 31 39 30 44 03"
             b"\t<ACK>!  008000190D<ETX>",
    "no_reply_outside_a_request": b"2026-03-29 02:30:00.000\t<-\t-\t-\t2\tno reply\t200412\t\t",
    "high_bytes": b"2026-01-01 00:00:00.001\t<-\t32\tFFFF\t1\tbad check code\t7\t80 FF 00 7F\t<80><FF><NUL><DEL>",
}

corpora = {
    "reply_fuzz": reply_seeds,
    "comm_conditions_fuzz": comm_conditions_seeds,
    "name_file_fuzz": name_seeds,
    "type_file_fuzz": type_seeds,
    "chart_file_fuzz": chart_seeds,
    "password_fuzz": password_seeds,
    "setting_file_fuzz": setting_seeds,
    "sim_request_fuzz": sim_seeds,
    "frame_line_fuzz": frame_seeds,
}

root = pathlib.Path(__file__).resolve().parent / "corpus"
for target, seeds in corpora.items():
    folder = root / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)
