"""Writes Kestrane's host list file for the hosts of a simulated installation.

    write_host_list.py INSTALLATION.json PORTS OUTPUT

INSTALLATION.json is what `hostsim --print-sample` prints for the installation the simulator serves,
PORTS the ports of its ready line ("41234,41235,..."), in the installation's order. Each host logs in
as the first user it knows (its own users, else the installation's).

The file's layout: 8-byte little-endian integers, of which Kestrane keeps the low 32 bits; texts in
UTF-16 LE, each ended by one zero unit, without a length. A header (version 1, the number of hosts),
then per host: id, name, user, password, address, port.
"""
import json
import struct
import sys


def integer(value):
    return struct.pack("<q", value)


def text(value):
    return value.encode("utf-16-le") + b"\0\0"


def host_list(installation, ports):
    hosts = installation["hosts"]
    if len(ports) != len(hosts):
        raise SystemExit(f"write_host_list: {len(hosts)} hosts but {len(ports)} ports")
    out = integer(1) + integer(len(hosts))
    for number, (host, port) in enumerate(zip(hosts, ports), start=1):
        users = host.get("users") or installation.get("users") or [{"name": "", "password": ""}]
        out += integer(number) + text(host["name"]) + text(users[0]["name"]) + text(users[0]["password"])
        out += text("127.0.0.1") + integer(port)
    return out


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        installation = json.load(f)
    ports = [int(p) for p in sys.argv[2].split(",") if p]
    with open(sys.argv[3], "wb") as f:
        f.write(host_list(installation, ports))


if __name__ == "__main__":
    main()
