#!/usr/bin/env python3
"""Reads the tool's Intel HEX back with readers nobody here wrote: srec_cat
(srecord), objcopy -I ihex (binutils) and the intelhex Python module. Each
must give the image byte for byte, the free space as 0xFF.

    hex_readers.py DECODESRC WORKDIR
"""
import os
import shutil
import subprocess
import sys


def start(address):
    return f"\tRSEG\t?C_INITSEG\n\tDB\t002H\n\tDW\tg_iStartAddress\n\tDW\t{address}\n"


def module(address, name, values):
    """A module at `address` ("0FFFFH": floating) with one array of `values`."""
    count = len(values)
    head = f"\tDB\t0{0x40 | count:02X}H\n" if count < 32 else f"\tDB\t060H\n\tDB\t0{count:02X}H\n"
    body = "".join(f"\tDB\t0{v:02X}H\n" for v in values)
    return start(address) + head + f"\tDW\t{name}\n" + body + "\tEND\n"


def pattern(length, step=7):
    return bytes((k * step) & 0xFF for k in range(length))


# name: (modules, base bytes or None)
CASES = {
    "base and an odd floating module": ([module("0FFFFH", "g_a", [1, 2, 3])], b"\xAA\xBB"),
    "a fixed module after a gap": ([module("00100H", "g_b", list(range(1, 21)))], None),
    "odd runs and one ending at 0x8000": (
        [module("00020H", "g_c", list(range(0x30, 0x41))), module("07FFEH", "g_d", [0x5A, 0xA5])], pattern(5)),
    "a base ending at a 64 KiB boundary": ([module("00050H", "g_e", [0xE1, 0xE2, 0xE3])], pattern(0x10000)),
    "a base beyond 64 KiB": ([module("07FF0H", "g_f", [0xF1])], pattern(0x10005, 13)),
    "an empty image": ([start("0FFFFH") + "\tEND\n"], None),
}


def run(command, **kwargs):
    return subprocess.run(command, check=False, capture_output=True, **kwargs)


def main():
    tool, work = sys.argv[1], sys.argv[2]
    try:
        import intelhex
    except ImportError:
        sys.exit("the intelhex module is missing (Debian: apt-get install python3-intelhex)")
    for program in ("srec_cat", "objcopy"):
        if not shutil.which(program):
            sys.exit(f"{program} is missing (Debian: apt-get install srecord binutils)")

    failures = []
    for name, (sources, base) in CASES.items():
        case = os.path.join(work, name.replace(" ", "-"))
        shutil.rmtree(case, ignore_errors=True)
        os.makedirs(case)
        arguments = [tool, "-C", case, "-o", "i.bin", "--hex", "i.hex"]
        if base is not None:
            with open(os.path.join(case, "base.bin"), "wb") as f:
                f.write(base)
            arguments += ["--base", "base.bin"]
        for index, source in enumerate(sources):
            with open(os.path.join(case, f"m{index}.src"), "w", newline="\n") as f:
                f.write(source)
            arguments.append(f"m{index}.src")
        result = run(arguments)
        if result.returncode != 0:
            failures.append(f"{name}: decodesrc failed:\n{result.stdout.decode(errors='replace')}")
            continue
        with open(os.path.join(case, "i.bin"), "rb") as f:
            image = f.read()
        hex_path = os.path.join(case, "i.hex")

        # srec_cat and objcopy refuse a HEX of the end record alone ("file
        # contains no data"); only intelhex reads the empty image.
        # srec_cat writes from address 0, the free space filled with 0xFF.
        out = os.path.join(case, "srec_cat.bin")
        result = run(["srec_cat", hex_path, "-Intel", "-fill", "0xFF", "0", str(len(image)), "-o", out, "-Binary"])
        got = open(out, "rb").read() if result.returncode == 0 else None
        if image and got != image:
            failures.append(f"{name}: srec_cat gave {None if got is None else len(got)} bytes, not the image "
                            f"({len(image)} bytes): {result.stderr.decode(errors='replace')}")

        # objcopy writes from the lowest address.
        out = os.path.join(case, "objcopy.bin")
        result = run(["objcopy", "-I", "ihex", "-O", "binary", "--gap-fill", "0xFF", hex_path, out])
        if image:
            got = open(out, "rb").read() if result.returncode == 0 else b""
            skipped = image[:len(image) - len(got)]
            if not got or image[len(image) - len(got):] != got or skipped.strip(b"\xFF"):
                failures.append(f"{name}: objcopy gave {len(got)} bytes that are not the image's end")

        ih = intelhex.IntelHex(hex_path)
        ih.padding = 0xFF
        got = ih.tobinstr(start=0, size=len(image)) if image else b""
        if got != image or (not image and len(ih) != 0):
            failures.append(f"{name}: intelhex gave {len(got)} bytes that are not the image")

    for failure in failures:
        print(failure)
    print(f"hex readers: {len(CASES) * 3 - len(failures)} of {len(CASES) * 3} readings give the image")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
