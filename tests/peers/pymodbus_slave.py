#!/usr/bin/python3
"""A Modbus serial slave (ASCII or RTU) on one end of a pseudo-terminal pair.

Station 1, 8N1 (a 7E1 server never opens a pseudo-terminal), holding registers
0..99 with register i holding 0x1000 + i, except register 0 = 0x1234 and
register 1 = 0xABCD. Register 0 is register 0 (zero_mode), not the second one.
"""
import argparse
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartSerialServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port")
    parser.add_argument("framer", choices=["ascii", "rtu"])
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--baud", type=int, default=9600)
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR, stream=sys.stderr)
    values = [0x1000 + i for i in range(100)]
    values[0], values[1] = 0x1234, 0xABCD
    store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, values), zero_mode=True)
    context = ModbusServerContext(slaves={args.unit: store}, single=False)
    framer = ModbusAsciiFramer if args.framer == "ascii" else ModbusRtuFramer
    StartSerialServer(context=context, framer=framer, port=args.port, baudrate=args.baud,
                      bytesize=8, parity="N", stopbits=1, timeout=0.005)


if __name__ == "__main__":
    main()
