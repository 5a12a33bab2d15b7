#!/usr/bin/python3
"""A KESTRALIX decoder written the way community decoders are: the frame described with the
`construct` parsing library (Debian python3-construct), read whole, written as the same CSV
export as kestralix-decode writes. Used only to compare speed (bench/archive/compare_python.sh).

    construct_decoder.py LOG.kss OUT.csv
"""
import datetime
import sys

from construct import Bytes, Int8sb, Int8ub, Int16sb, Int16ub, Int32sb, Int32ub, Struct

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD

# Frame bytes 1 to 101, big-endian; the names are the CSV captions.
Frame = Struct(
    "head" / Bytes(4),
    "status" / Int16ub,
    "unused" / Bytes(2),
    "obc_time" / Int32ub,
    "Proc Time" / Int16sb,
    "Solar X Volt" / Int16ub,
    "Solar Y Volt" / Int16ub,
    "Solar X Curr" / Int16ub,
    "Solar Y Curr" / Int16ub,
    "EPS Boot Cause" / Int8ub,
    "MPPT X Temp" / Int8sb,
    "MPPT Y Temp" / Int8sb,
    "EPS Board Temp" / Int8sb,
    "Battery 1 Temp" / Int8sb,
    "Battery 2 Temp" / Int8sb,
    "Battery 3 Temp" / Int8sb,
    "Tot Solar Curr" / Int16ub,
    "Tot System Curr" / Int16ub,
    "Battery Volt" / Int16ub,
    "Status EPS Out" / Int8ub,
    "PA Temp" / Int8sb,
    "TRX TX Count" / Int16ub,
    "TRX RX Count" / Int16ub,
    "Last RSSI" / Int16sb,
    "OBC Boot Cout" / Int16ub,
    "Radio Boot Count" / Int16ub,
    "EPS Boot Count" / Int16ub,
    "Pkts from PL" / Int8ub,
    "Pkts to PL" / Int8ub,
    "SW Status" / Int8ub,
    "Heater Status" / Int8ub,
    "OBC Temp" / Int8sb,
    "Gyroscope X" / Int16sb,
    "Gyroscope Y" / Int16sb,
    "Gyroscope Z" / Int16sb,
    "Magn X" / Int16sb,
    "Magn Y" / Int16sb,
    "Magn Z" / Int16sb,
    "Solar +X Temp" / Int8sb,
    "Solar +Y Temp" / Int8sb,
    "Solar -X Temp" / Int8sb,
    "Solar -Y Temp" / Int8sb,
    "Coarse Sun +X" / Int16ub,
    "Coarse Sun +Y" / Int16ub,
    "Coarse Sun +Z" / Int16ub,
    "Coarse Sun -X" / Int16ub,
    "GPS Status" / Int8ub,
    "GPS fix Time" / Int32ub,
    "GPS Latitude" / Int32sb,
    "GPS Longitude" / Int32sb,
    "GPS Altitude" / Int32sb,
    "S-Band TX Count" / Int16ub,
    "Antenna Status" / Int16ub,
    "ACS State Flag" / Int8ub,
    "ACS Param Flag" / Int8ub,
)

CAPTIONS = [name for name in (sub.name for sub in Frame.subcons)
            if name not in ("head", "status", "unused", "obc_time")] + ["Transponder Status"]
MAGNETOMETER_OFFSETS = {"Magn X": 484, "Magn Y": 1066, "Magn Z": 418}


def unescape(piece):
    return piece.replace(bytes([FESC, TFEND]), bytes([FEND])).replace(bytes([FESC, TFESC]), bytes([FESC]))


def number_text(value):
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    return "%.15G" % value


def channel_values(frame_bytes):
    fields = Frame.parse(frame_bytes)
    values = []
    for caption in CAPTIONS[:-1]:
        raw = fields[caption]
        if caption.startswith("Gyroscope"):
            raw = raw / 100
        elif caption in MAGNETOMETER_OFFSETS:
            raw = 100 * (raw / 10 - MAGNETOMETER_OFFSETS[caption])
        elif caption in ("GPS Latitude", "GPS Longitude", "GPS Altitude"):
            raw = raw / 1000000
        values.append(raw)
    values.append(fields["SW Status"] & 1 if fields.status & 0x4000 else 2)
    return values


def main(log_path, csv_path):
    with open(log_path, "rb") as f:
        pieces = f.read().split(bytes([FEND]))[1:-1]
    rx_time = ""
    lines = ["time;" + "".join(caption + ";" for caption in CAPTIONS)]
    for piece in pieces:
        if not piece:
            continue
        frame = unescape(piece)
        if frame[0] == 0x09:
            if len(frame) == 9:
                millis = int.from_bytes(frame[1:9], "big")
                rx_time = datetime.datetime.utcfromtimestamp(millis // 1000).strftime("%Y-%m-%d %H:%M:%S")
            else:
                at = frame.find(b"UTC")
                if at >= 24:
                    rx_time = frame[at - 24:at + 3].decode("latin-1")
            continue
        if len(frame) in (102, 106):
            values = channel_values(frame[1:102])
            lines.append(rx_time + ";" + "".join(number_text(v) + ";" for v in values))
    with open(csv_path, "w", encoding="latin-1", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
