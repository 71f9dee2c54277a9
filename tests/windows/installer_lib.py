"""What the installer checks read from a Wine prefix without running Windows code: the registry
files Wine keeps (system.reg, user.reg), a snapshot of the prefix's files and keys, and Start menu
shortcuts (.lnk).

Wine writes its registry files when the prefix's last process has ended (`wineserver -w`).
"""
import hashlib
import os
import struct

# The keys whose names Windows and Wine compare without case are kept lowercased, with the text as
# written beside them.


def parse_reg(path):
    """Wine's registry file as {key lowercased: (key as written, {value name lowercased: data})};
    the data is kept as Wine writes it (`"text"`, `dword:00000001`, `hex(2):...`)."""
    keys = {}
    current = None
    pending = ""
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if pending:
                line = pending + line.lstrip()
                pending = ""
            if line.startswith("["):
                current = line[1:line.rindex("]")].replace("\\\\", "\\")
                keys[current.lower()] = (current, {})
                continue
            if line.endswith("\\"):  # hex data goes on over several lines
                pending = line[:-1]
                continue
            if current is None or not line or line[0] in "#;":
                continue
            if line.startswith("@="):
                name, data = "@", line[2:]
            else:
                end = 1
                while line[end] != '"':
                    end += 2 if line[end] == "\\" else 1
                name, data = line[1:end].replace("\\\\", "\\"), line[end + 2:]
            keys[current.lower()][1][name.lower()] = data
    return keys


def reg_string(data):
    """The text of a REG_SZ value as Wine writes it (quoted, with backslash escapes), or None for
    any other type."""
    if data is None or not data.startswith('"') or not data.endswith('"'):
        return None
    text, escaped = "", False
    for c in data[1:-1]:
        if escaped:
            text += {"n": "\n", "r": "\r", "t": "\t", "0": "\0"}.get(c, c)
            escaped = False
        elif c == "\\":
            escaped = True
        else:
            text += c
    return text


def reg_dword(data):
    if data is None or not data.startswith("dword:"):
        return None
    return int(data[6:], 16)


# Keys Wine itself rewrites on every start (wineboot enumerates the display adapter, the monitor
# and the network cards again, with new dates): never the installer's.
WINE_CHURN = (
    "system\\currentcontrolset\\control\\class\\",
    "software\\microsoft\\windows nt\\currentversion\\networkcards",
)


def reg_differences(before, after, ignore=WINE_CHURN):
    """The keys and values that differ, one line each, leaving out Wine's own churn."""
    lines = []
    for key in sorted(set(before) | set(after)):
        if key.startswith(ignore):
            continue
        if key not in before:
            lines.append("added %s %s" % (after[key][0], after[key][1]))
        elif key not in after:
            lines.append("removed %s %s" % (before[key][0], before[key][1]))
        else:
            old, new = before[key][1], after[key][1]
            for name in sorted(set(old) | set(new)):
                if old.get(name) != new.get(name):
                    lines.append("changed %s [%s]: %s -> %s" % (before[key][0], name,
                                                                 old.get(name), new.get(name)))
    return lines


def files(root):
    """Every file and folder below root: {relative path: size and digest, 'folder', or what a
    shortcut says}."""
    found = {}
    for folder, dirs, names in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(folder, d), root)] = "folder"
        for n in names:
            path = os.path.join(folder, n)
            if os.path.islink(path):
                found[os.path.relpath(path, root)] = "link " + os.readlink(path)
                continue
            if n.lower().endswith(".lnk"):
                # What a shortcut says, without the target's times it also keeps.
                found[os.path.relpath(path, root)] = "shortcut %r" % sorted(
                    read_shortcut(path).items())
                continue
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = "%d %s" % (
                    os.path.getsize(path), hashlib.sha1(f.read()).hexdigest())
    return found


def file_differences(before, after):
    lines = []
    for path in sorted(set(before) | set(after)):
        if before.get(path) != after.get(path):
            lines.append("%s: %s -> %s" % (path, before.get(path), after.get(path)))
    return lines


class Snapshot:
    """A prefix's drive C and its machine and user registries at one moment."""

    def __init__(self, prefix):
        self.files = files(os.path.join(prefix, "drive_c"))
        self.system = parse_reg(os.path.join(prefix, "system.reg"))
        self.user = parse_reg(os.path.join(prefix, "user.reg"))

    def differences(self, later):
        return (["file " + line for line in file_differences(self.files, later.files)] +
                ["HKLM " + line for line in reg_differences(self.system, later.system)] +
                ["HKCU " + line for line in reg_differences(self.user, later.user)])


# ---- Shell links ----

_HAS_ID_LIST, _HAS_LINK_INFO, _IS_UNICODE = 0x1, 0x2, 0x80
_STRINGS = ((0x4, "description"), (0x8, "relative_path"), (0x10, "working_dir"),
            (0x20, "arguments"), (0x40, "icon_location"))


def read_shortcut(path):
    """A .lnk's target (LinkInfo's local base path), description, working folder, arguments, icon
    location and icon index, as Explorer reads them."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("%s is not a shell link" % path)
    flags, = struct.unpack_from("<I", data, 20)
    icon_index, show = struct.unpack_from("<iI", data, 56)
    link = {"icon_index": icon_index, "show": show, "target": None}
    at = 76
    if flags & _HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    if flags & _HAS_LINK_INFO:
        size, header, info_flags, _, base = struct.unpack_from("<5I", data, at)
        if info_flags & 1:
            end = data.index(b"\0", at + base)
            link["target"] = data[at + base:end].decode("cp1252")
        at += size
    for flag, name in _STRINGS:
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            if flags & _IS_UNICODE:
                text = data[at:at + 2 * count].decode("utf-16-le")
                at += 2 * count
            else:
                text = data[at:at + count].decode("cp1252")
                at += count
            # Wine counts the terminating NUL in; Windows does not.
            link[name] = text.rstrip("\0")
        else:
            link[name] = None
    return link


def split_command(command):
    """A registered command line split as Windows' own parsing does for these: quoted arguments
    whole, the rest at spaces."""
    args, current, quoted, any_text = [], "", False, False
    for c in command:
        if c == '"':
            quoted = not quoted
            any_text = True
        elif c == " " and not quoted:
            if any_text:
                args.append(current)
            current, any_text = "", False
        else:
            current += c
            any_text = True
    if any_text:
        args.append(current)
    return args
